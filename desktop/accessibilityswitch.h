#pragma once

// Turns the desktop's accessibility switch (org.a11y.Status.IsEnabled) on, as a screen
// reader does: browsers and Qt 6 programs expose their controls only while it is on. Left on
// at the end, as another assistive program may rely on it by then. Where the session runs
// no accessibility bus, nothing is asked, so none is started either. Each call waits at most
// timeoutMs.
void switchAccessibilityOn(int timeoutMs);
