/*
 * Compares the X server's input focus with the ids of the application's top-level windows; off
 * X11, Qt's own focus window decides.
 */
#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <memory>

#include "desktop/owntext.h"

// After Qt: Xlib's macros would break Qt's headers.
#include <xcb/xcb.h>

bool OwnWindowFocused() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return QGuiApplication::focusWindow() != nullptr;
    xcb_connection_t* connection = x11->connection();
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &free);
    if (!focus) return false;
    for (const QWindow* window : QGuiApplication::topLevelWindows())
        if (window->handle() && window->winId() == focus->focus) return true;
    // Focus values None (0) and PointerRoot (1) match no window id, so they end here.
    return false;
}
