#include "desktop/activewindow.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>

// After Qt: Xlib's macros would break Qt's headers.
#include <xcb/xcb.h>

namespace {

template <typename T>
using TReply = std::unique_ptr<T, decltype(&free)>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const TReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, strlen(name), name),
                              nullptr),
        &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The property's first 32-bit value, if it has one of that type.
std::optional<uint32_t> firstValue(xcb_connection_t* connection, xcb_window_t window,
                                   const char* name, xcb_atom_t type) {
    const xcb_atom_t property = atom(connection, name);
    if (property == XCB_ATOM_NONE) return {};
    const TReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, type, 0, 1), nullptr),
        &free);
    if (!reply || reply->type != type || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) < 4)
        return {};
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

}  // namespace

std::optional<unsigned> ActiveWindowProcess() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The offscreen platform answers for X11 too, without a connection.
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::optional<uint32_t> active =
        firstValue(connection, root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    if (!active || !*active) return {};
    return firstValue(connection, *active, "_NET_WM_PID", XCB_ATOM_CARDINAL);
}
