/*
 * Finds keyboard focus among this process's own windows and reads the focused widget directly
 * through Qt's accessibility interfaces, with no bus round trip.
 */
#include "desktop/owntext.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>

#include "desktop/foreigntext.h"

// After Qt: Xlib's macros would break Qt's headers.
#include <xcb/xcb.h>

bool OwnWindowFocused() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return QGuiApplication::focusWindow() != nullptr;
    xcb_connection_t* connection = x11->connection();
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &free);
    if (!focus) return false;
    // winId() creates a native window where none exists yet, so handle() is tested first.
    for (const QWindow* window : QGuiApplication::topLevelWindows())
        if (window->handle() && window->winId() == focus->focus) return true;
    return false;
}

QString OwnFocusedText() {
    QWidget* focused = QApplication::focusWidget();
    if (!focused) throw ECaptureFailed(TCaptureFailure::NoFocusedControl);
    // Qt caches and owns the interface; it must not be deleted here.
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(focused);
    if (!control) return {};
    // A push button, say, has no text interface and falls through to its name.
    if (QAccessibleTextInterface* text = control->textInterface())
        return text->text(0, text->characterCount());
    return control->text(QAccessible::Name);
}
