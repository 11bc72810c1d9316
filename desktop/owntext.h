#pragma once

#include <QString>

// Whether one of this application's windows has the keyboard focus now. On X11 the server
// is asked: Qt takes a lost focus as final only some time after it went, and the lookup key
// may come sooner.
bool OwnWindowFocused();

// The text of this application's own focused control, read directly: its whole text, or
// for a control without text its name, as the capture reads another application's.
// Throws ECaptureFailed (NoFocusedControl) when no control has the focus.
QString OwnFocusedText();
