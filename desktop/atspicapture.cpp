#include "desktop/atspicapture.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <unistd.h>

#include <memory>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "desktop/lookuptext.h"

namespace {

// Long enough for a busy application to answer, short enough that a hung one costs the
// user no more than a moment.
constexpr int kCallTimeoutMs = 250;

// The events of focus changes: a control's focused state, and a window no longer active
// (LibreOffice reports its window, not its paragraph, losing the focus to a key's grab).
constexpr char kFocused[] = "object:state-changed:focused";
constexpr char kDeactivated[] = "window:deactivate";

struct TUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using TRef = std::unique_ptr<T, TUnref>;
using TAccessible = TRef<AtspiAccessible>;

[[noreturn]] void fail(const QString& message) { throw EZeltoError(message); }

// Runs one AT-SPI call; a call that fails means the application could not be asked.
template <typename Call>
auto ask(Call call) {
    GError* error = nullptr;
    auto result = call(&error);
    if (error) {
        g_error_free(error);
        fail(ForeignTextMessage::NotAttached);
    }
    return result;
}

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    TRef<AtspiStateSet> states(atspi_accessible_get_state_set(object));
    if (!states) fail(ForeignTextMessage::NotAttached);
    return atspi_state_set_contains(states.get(), state);
}

bool isOwn(AtspiAccessible* object) {
    return ask([&](GError** e) { return atspi_accessible_get_process_id(object, e); }) ==
           static_cast<guint>(getpid());
}

int childCount(AtspiAccessible* object) {
    return ask([&](GError** e) { return atspi_accessible_get_child_count(object, e); });
}

TAccessible childAt(AtspiAccessible* object, int index) {
    return TAccessible(
        ask([&](GError** e) { return atspi_accessible_get_child_at_index(object, index, e); }));
}

// Depth first, past hidden subtrees and past containers that keep their focused child out
// of the tree (the focus events cover those).
TAccessible focusedWithin(AtspiAccessible* node) {
    if (hasState(node, ATSPI_STATE_FOCUSED)) return TAccessible(g_object_ref(node));
    if (!hasState(node, ATSPI_STATE_SHOWING) || hasState(node, ATSPI_STATE_MANAGES_DESCENDANTS))
        return {};
    for (int i = 0, n = childCount(node); i < n; ++i)
        if (TAccessible child = childAt(node, i))
            if (TAccessible found = focusedWithin(child.get())) return found;
    return {};
}

// The active window among the applications other than this one. An application that
// does not answer, or has just gone, is passed over.
TAccessible activeForeignWindow() {
    TAccessible desktop(atspi_get_desktop(0));
    for (int i = 0, apps = childCount(desktop.get()); i < apps; ++i) {
        try {
            TAccessible app = childAt(desktop.get(), i);
            if (!app || isOwn(app.get())) continue;
            for (int j = 0, windows = childCount(app.get()); j < windows; ++j) {
                TAccessible window = childAt(app.get(), j);
                if (window && hasState(window.get(), ATSPI_STATE_ACTIVE)) return window;
            }
        } catch (const EZeltoError&) {
        }
    }
    fail(ForeignTextMessage::NoForeignSource);
}

// The object of the last focus event, if it still has the focus and is another process's.
TAccessible cachedFocus(AtspiAccessible* lastFocused) {
    if (!lastFocused) return {};
    try {
        if (isOwn(lastFocused) || !hasState(lastFocused, ATSPI_STATE_FOCUSED) ||
            !hasState(lastFocused, ATSPI_STATE_SHOWING))
            return {};
    } catch (const EZeltoError&) {
        return {};  // gone with its application
    }
    return TAccessible(g_object_ref(lastFocused));
}

// Takes the string libatspi hands over, which the caller must free.
QString takeUtf8(gchar* text) {
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

bool isMultiLine(AtspiAccessible* control, AtspiRole role) {
    TRef<AtspiStateSet> states(atspi_accessible_get_state_set(control));
    if (!states) fail(ForeignTextMessage::NotAttached);
    if (atspi_state_set_contains(states.get(), ATSPI_STATE_MULTI_LINE)) return true;
    if (atspi_state_set_contains(states.get(), ATSPI_STATE_SINGLE_LINE)) return false;
    // Terminals and documents may report neither state.
    switch (role) {
        case ATSPI_ROLE_TERMINAL:
        case ATSPI_ROLE_PARAGRAPH:
        case ATSPI_ROLE_DOCUMENT_FRAME:
        case ATSPI_ROLE_DOCUMENT_TEXT:
        case ATSPI_ROLE_DOCUMENT_WEB:
        case ATSPI_ROLE_DOCUMENT_EMAIL:
            return true;
        default:
            return false;
    }
}

// The Text interface of a control, each read one bounded call.
class TBusText : public TTextControl {
public:
    TBusText(AtspiAccessible* control, AtspiText* text, AtspiRole role)
        : control_(control), text_(text), role_(role) {}

    int characterCount() override {
        return ask([&](GError** e) { return atspi_text_get_character_count(text_, e); });
    }
    int caretOffset() override {
        return ask([&](GError** e) { return atspi_text_get_caret_offset(text_, e); });
    }
    int selectionCount() override {
        return ask([&](GError** e) { return atspi_text_get_n_selections(text_, e); });
    }
    TRange selection(int index) override {
        const std::unique_ptr<AtspiRange, decltype(&g_free)> range(
            ask([&](GError** e) { return atspi_text_get_selection(text_, index, e); }), &g_free);
        if (!range) return {};
        return {range->start_offset, range->end_offset};
    }
    QString text(int start, int end) override {
        return takeUtf8(ask([&](GError** e) { return atspi_text_get_text(text_, start, end, e); }));
    }
    bool multiLine() override { return isMultiLine(control_, role_); }

private:
    AtspiAccessible* control_;
    AtspiText* text_;
    AtspiRole role_;
};

QString textOf(AtspiAccessible* control) {
    const AtspiRole role = ask([&](GError** e) { return atspi_accessible_get_role(control, e); });
    // A password field hands out nothing, as Windows refuses WM_GETTEXT on one.
    if (role == ATSPI_ROLE_PASSWORD_TEXT) return {};
    if (TRef<AtspiText> text{atspi_accessible_get_text_iface(control)}) {
        TBusText busText(control, text.get(), role);
        return LookupText::lookedUp(busText);
    }
    return LookupText::withoutObjects(
        takeUtf8(ask([&](GError** e) { return atspi_accessible_get_name(control, e); })));
}

// The bus daemon itself must answer, or every later call would wait out its own timeout.
bool answers(DBusConnection* bus) {
    if (!dbus_connection_get_is_connected(bus)) return false;
    DBusMessage* ping = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                     DBUS_INTERFACE_PEER, "Ping");
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply =
        dbus_connection_send_with_reply_and_block(bus, ping, kCallTimeoutMs, &error);
    dbus_message_unref(ping);
    if (reply) dbus_message_unref(reply);
    dbus_error_free(&error);
    return reply != nullptr;
}

}  // namespace

TAtspiCapture::TAtspiCapture() { attach(); }

TAtspiCapture::~TAtspiCapture() {
    if (listener_) {
        atspi_event_listener_deregister(listener_, "object:state-changed:focused", nullptr);
        g_object_unref(listener_);
    }
    if (changeListener_) {
        atspi_event_listener_deregister(changeListener_, kFocused, nullptr);
        atspi_event_listener_deregister(changeListener_, kDeactivated, nullptr);
        g_object_unref(changeListener_);
    }
    if (lastFocused_) g_object_unref(lastFocused_);
}

// libatspi aborts the process on any call without a bus, and tries to connect only once:
// so it starts only when the bus is known to be there, and the check is repeated until then.
bool TAtspiCapture::attach() {
    if (bus_) return answers(bus_);
    DBusConnection* bus = atspi_get_a11y_bus();
    if (!bus) return false;
    atspi_set_timeout(kCallTimeoutMs, 0);
    atspi_init();
    bus_ = bus;
    listener_ = atspi_event_listener_new(&TAtspiCapture::onFocusEvent, this, nullptr);
    atspi_event_listener_register(listener_, "object:state-changed:focused", nullptr);
    changeListener_ = atspi_event_listener_new(&TAtspiCapture::reportFocusChange, this, nullptr);
    atspi_event_listener_register(changeListener_, kFocused, nullptr);
    atspi_event_listener_register(changeListener_, kDeactivated, nullptr);
    return answers(bus_);
}

void TAtspiCapture::onFocusEvent(AtspiEvent* event, void* self) {
    auto* capture = static_cast<TAtspiCapture*>(self);
    AtspiAccessible* source = event->source;
    // Focus gained replaces the object; focus lost forgets it only if it is the one kept.
    if (source && (event->detail1 || source == capture->lastFocused_)) {
        if (capture->lastFocused_) g_object_unref(capture->lastFocused_);
        capture->lastFocused_ = event->detail1 ? g_object_ref(source) : nullptr;
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void TAtspiCapture::reportFocusChange(AtspiEvent* event, void* self) {
    auto* capture = static_cast<TAtspiCapture*>(self);
    GError* error = nullptr;
    const guint application =
        event->source ? atspi_accessible_get_process_id(event->source, &error) : 0;
    if (error)
        g_error_free(error);  // gone with its application
    else if (capture->focusChange_ && application && application != static_cast<guint>(getpid()))
        capture->focusChange_(application,
                              event->detail1 != 0 && std::string_view(event->type) != kDeactivated);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void TAtspiCapture::onFocusChange(TFocusChange handler) { focusChange_ = std::move(handler); }

QString TAtspiCapture::focusedText() {
    if (!attach()) fail(ForeignTextMessage::NotAttached);
    TAccessible control = cachedFocus(lastFocused_);
    if (!control) {
        TAccessible window = activeForeignWindow();
        control = focusedWithin(window.get());
        if (!control) fail(ForeignTextMessage::NoFocusedControl);
    }
    return textOf(control.get());
}
