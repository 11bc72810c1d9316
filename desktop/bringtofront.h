#pragma once

class QWidget;

// Brings a top-level window to the front with the keyboard focus, after a global key.
// On X11 a raise and an activation request do it. A Wayland compositor grants activation
// only with a token (the portal's Activated carries one from portal 1.21, and Qt spends it
// from XDG_ACTIVATION_TOKEN); without one, the window is hidden and shown again, and a
// newly mapped window gets the focus where the compositor's focus-stealing rules allow
// (KDE Plasma 5.27 at every level). Stricter compositors may leave it behind.
void bringWindowToFront(QWidget* window);
