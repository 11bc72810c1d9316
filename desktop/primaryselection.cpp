#include "desktop/primaryselection.h"

#include <poll.h>

#include <QByteArray>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "desktop/lookuptext.h"

// After Qt, as every X header.
#include <xcb/xcb.h>

namespace {

using TClock = std::chrono::steady_clock;

// A hung owner would hold the lookup until it answers; a live one answers in milliseconds.
constexpr std::chrono::milliseconds kAnswerTimeout{500};
// Far more than the search box holds.
constexpr uint32_t kMaxBytes = 256 * 1024;

template <typename T>
using TReply = std::unique_ptr<T, decltype(&free)>;

template <typename T>
TReply<T> reply(T* value) {
    return TReply<T>(value, &free);
}

class TConnection {
public:
    TConnection() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~TConnection() { xcb_disconnect(connection_); }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    bool ok() const { return !xcb_connection_has_error(connection_); }

private:
    xcb_connection_t* connection_;
};

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto found =
        reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
    return found ? found->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool exists(xcb_connection_t* c, xcb_window_t window) {
    return reply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window),
                                                 nullptr)) != nullptr;
}

// The window manager's active window; without a window manager, the input focus.
xcb_window_t activeWindow(xcb_connection_t* c, xcb_window_t root) {
    auto active = reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (active && active->type == XCB_ATOM_WINDOW && active->format == 32 &&
        xcb_get_property_value_length(active.get()) == 4) {
        const xcb_window_t window =
            *static_cast<const xcb_window_t*>(xcb_get_property_value(active.get()));
        if (window != XCB_WINDOW_NONE) return window;
    }
    auto focus = reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return XCB_WINDOW_NONE;
    return focus->focus;
}

// The server numbers every resource with the bits of the connection that made it, so these
// bits name the client and no client can pose as another (unlike the pid or client leader
// a program writes into its own window's properties).
bool sameClient(xcb_connection_t* c, xcb_window_t a, xcb_window_t b) {
    const uint32_t clientBits = ~xcb_get_setup(c)->resource_id_mask;
    return (a & clientBits) == (b & clientBits);
}

// The next event that wanted() takes, until the deadline; others are dropped.
template <typename Wanted>
TReply<xcb_generic_event_t> nextEvent(xcb_connection_t* c, TClock::time_point deadline,
                                      Wanted wanted) {
    for (;;) {
        while (auto event = reply(xcb_poll_for_event(c)))
            if (wanted(event.get())) return event;
        if (xcb_connection_has_error(c)) return reply<xcb_generic_event_t>(nullptr);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
        if (left.count() <= 0) return reply<xcb_generic_event_t>(nullptr);
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
}

int eventType(const xcb_generic_event_t* event) { return event->response_type & 0x7f; }

// A window of this connection to receive the selection in a property of its own.
class TTransfer {
public:
    TTransfer(xcb_connection_t* c, xcb_window_t root)
        : c_(c), window_(xcb_generate_id(c)), property_(atom(c, "ZELTO_SELECTION")) {
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    ~TTransfer() {
        xcb_destroy_window(c_, window_);
        xcb_flush(c_);
    }
    TTransfer(const TTransfer&) = delete;
    TTransfer& operator=(const TTransfer&) = delete;

    // The selection converted to target; nothing when the owner refuses, is silent, or
    // would hand it over in pieces (a selection far longer than the search box).
    std::optional<QByteArray> convert(xcb_atom_t target, TClock::time_point deadline) {
        xcb_convert_selection(c_, window_, XCB_ATOM_PRIMARY, target, property_, XCB_CURRENT_TIME);
        xcb_flush(c_);
        auto notified = nextEvent(c_, deadline, [&](xcb_generic_event_t* event) {
            return eventType(event) == XCB_SELECTION_NOTIFY &&
                   reinterpret_cast<xcb_selection_notify_event_t*>(event)->requestor == window_;
        });
        if (!notified ||
            reinterpret_cast<xcb_selection_notify_event_t*>(notified.get())->property ==
                XCB_ATOM_NONE)
            return std::nullopt;
        auto value = reply(
            xcb_get_property_reply(c_,
                                   xcb_get_property(c_, 1, window_, property_,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxBytes / 4),
                                   nullptr));
        if (!value || value->type != target || value->format != 8) return std::nullopt;
        return QByteArray(static_cast<const char*>(xcb_get_property_value(value.get())),
                          xcb_get_property_value_length(value.get()));
    }

private:
    xcb_connection_t* c_;
    xcb_window_t window_;
    xcb_atom_t property_;
};

}  // namespace

std::optional<QString> ActiveClientSelection() {
    TConnection connection;
    if (!connection.ok()) return std::nullopt;
    xcb_connection_t* c = connection.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    const xcb_window_t active = activeWindow(c, root);
    if (active == XCB_WINDOW_NONE || !exists(c, active)) return std::nullopt;
    auto owner = reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, XCB_ATOM_PRIMARY), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE || !sameClient(c, owner->owner, active))
        return std::nullopt;

    const auto deadline = TClock::now() + kAnswerTimeout;
    TTransfer transfer(c, root);
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    QString text;
    if (auto data = transfer.convert(utf8, deadline))
        text = QString::fromUtf8(*data);
    else if (auto latin1 = transfer.convert(XCB_ATOM_STRING, deadline))
        text = QString::fromLatin1(*latin1);
    text = LookupText::withoutObjects(text);
    if (text.isEmpty()) return std::nullopt;
    return text;
}

QString TPrimaryFallback::focusedText() {
    try {
        return bus_->focusedText();
    } catch (const ECaptureFailed& failure) {
        if (failure.reason() == TCaptureFailure::NotAttached) throw;
        if (std::optional<QString> selection = ActiveClientSelection()) return *selection;
        throw;
    }
}
