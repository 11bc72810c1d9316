#include "desktop/atspicapture.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "desktop/accessibilityswitch.h"
#include "desktop/activewindow.h"
#include "desktop/lookuptext.h"

namespace {

// Long enough for a busy application to answer, short enough that a hung one costs the
// user no more than a moment.
constexpr int kCallTimeoutMs = 250;
// Far deeper than any real tree: an object chain that goes on longer runs in a circle.
constexpr int kDepthLimit = 64;
// A page of a document has far fewer; a table or a long list has more.
constexpr int kSearchedChildrenLimit = 1000;
// Focus events; the caret's moves, as some GTK 4 entries never report the focus, only their
// caret moving names them; and the active descendant of a container that manages its
// descendants (a spreadsheet's cell), which is far too large to search.
constexpr const char* kHeardEvents[] = {"object:state-changed:focused", "object:text-caret-moved",
                                        "object:active-descendant-changed"};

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

TRef<AtspiStateSet> statesOf(AtspiAccessible* object) {
    TRef<AtspiStateSet> states(atspi_accessible_get_state_set(object));
    if (!states) fail(ForeignTextMessage::NotAttached);
    return states;
}

bool has(const TRef<AtspiStateSet>& states, AtspiStateType state) {
    return atspi_state_set_contains(states.get(), state);
}

// GTK 4 never reports SHOWING; what it shows is VISIBLE.
bool shown(const TRef<AtspiStateSet>& states) {
    return has(states, ATSPI_STATE_SHOWING) || has(states, ATSPI_STATE_VISIBLE);
}

guint processOf(AtspiAccessible* object) {
    return ask([&](GError** e) { return atspi_accessible_get_process_id(object, e); });
}

bool isOwn(AtspiAccessible* object) { return processOf(object) == static_cast<guint>(getpid()); }

int childCount(AtspiAccessible* object) {
    return ask([&](GError** e) { return atspi_accessible_get_child_count(object, e); });
}

TAccessible childAt(AtspiAccessible* object, int index) {
    return TAccessible(
        ask([&](GError** e) { return atspi_accessible_get_child_at_index(object, index, e); }));
}

AtspiRole roleOf(AtspiAccessible* object) {
    return ask([&](GError** e) { return atspi_accessible_get_role(object, e); });
}

// A container that manages its descendants keeps them out of the tree; the bus's own search
// still finds the focused one (LibreOffice's document: its paragraph). That search runs in
// the application and goes through every descendant before the focused one, holding the
// application up meanwhile: so only a container with few children is searched (not a
// spreadsheet's million cells). Where the container offers no such search, nothing is found.
TAccessible focusedMatch(AtspiAccessible* container) {
    TRef<AtspiCollection> collection(atspi_accessible_get_collection_iface(container));
    if (!collection || childCount(container) > kSearchedChildrenLimit) return {};
    GArray* wanted = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
    const AtspiStateType focused = ATSPI_STATE_FOCUSED;
    g_array_append_val(wanted, focused);
    TRef<AtspiStateSet> states(atspi_state_set_new(wanted));
    g_array_free(wanted, TRUE);
    TRef<AtspiMatchRule> rule(atspi_match_rule_new(
        states.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, nullptr,
        ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, FALSE));
    GError* error = nullptr;
    GArray* found = atspi_collection_get_matches(
        collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, &error);
    if (error) g_error_free(error);
    if (!found) return {};
    TAccessible first;
    for (guint i = 0; i < found->len; ++i) {
        TAccessible match(g_array_index(found, AtspiAccessible*, i));
        if (!first) first = std::move(match);
    }
    g_array_free(found, TRUE);
    return first;
}

TAccessible focusedWithin(AtspiAccessible* node, int depth);

// The focused object below node: the bus's search in a container that manages its
// descendants, else the walk of its children.
TAccessible focusedBelow(AtspiAccessible* node, const TRef<AtspiStateSet>& states, int depth) {
    if (has(states, ATSPI_STATE_MANAGES_DESCENDANTS)) return focusedMatch(node);
    for (int i = 0, n = childCount(node); i < n; ++i)
        if (TAccessible child = childAt(node, i))
            if (TAccessible found = focusedWithin(child.get(), depth + 1)) return found;
    return {};
}

// Depth first, past hidden subtrees.
TAccessible focusedWithin(AtspiAccessible* node, int depth = 0) {
    const TRef<AtspiStateSet> states = statesOf(node);
    if (has(states, ATSPI_STATE_FOCUSED)) return TAccessible(g_object_ref(node));
    if (!shown(states) || depth > kDepthLimit) return {};
    return focusedBelow(node, states, depth);
}

// A focused container without a text of its own may hold the control that takes the keys,
// focused too (LibreOffice's document window and its paragraph).
TAccessible innermost(TAccessible control) {
    for (int depth = 0; depth <= kDepthLimit; ++depth) {
        if (TRef<AtspiText>{atspi_accessible_get_text_iface(control.get())}) break;
        TAccessible inner = focusedBelow(control.get(), statesOf(control.get()), 0);
        if (!inner) break;
        control = std::move(inner);
    }
    return control;
}

bool isActive(AtspiAccessible* window) { return has(statesOf(window), ATSPI_STATE_ACTIVE); }

// The active window among the applications other than this one, if any. An application
// that does not answer, or has just gone, is passed over.
TAccessible activeForeignWindow() {
    TAccessible desktop(atspi_get_desktop(0));
    for (int i = 0, apps = childCount(desktop.get()); i < apps; ++i) {
        try {
            TAccessible app = childAt(desktop.get(), i);
            if (!app || isOwn(app.get())) continue;
            for (int j = 0, windows = childCount(app.get()); j < windows; ++j) {
                TAccessible window = childAt(app.get(), j);
                if (window && isActive(window.get())) return window;
            }
        } catch (const EZeltoError&) {
        }
    }
    return {};
}

// The top-level window that holds object: its ancestor just below the application, or the
// topmost one (LibreOffice's windows name no parent).
TAccessible windowOf(AtspiAccessible* object) {
    TAccessible node(g_object_ref(object));
    for (int depth = 0; depth <= kDepthLimit; ++depth) {
        TAccessible parent(
            ask([&](GError** e) { return atspi_accessible_get_parent(node.get(), e); }));
        if (!parent || roleOf(parent.get()) == ATSPI_ROLE_APPLICATION) return node;
        node = std::move(parent);
    }
    return {};
}

// Whether an object that an event named still has the focus, in another process's active
// window. A GTK 4 entry that keeps its text in an inner widget (gnome-text-editor's find
// box) cannot say so, as it is not focusable itself; its caret moving tells that it takes
// the keys. With a foreground process, for when no window says it is active (GTK 4's
// dialogs never do), an object of that process that says it has the focus: programs behind
// may say so too.
bool stillFocused(AtspiAccessible* object, std::optional<unsigned> foreground) {
    if (isOwn(object) || (foreground && processOf(object) != *foreground)) return false;
    const TRef<AtspiStateSet> states = statesOf(object);
    if (!shown(states)) return false;
    if (foreground) return has(states, ATSPI_STATE_FOCUSED);
    if (!has(states, ATSPI_STATE_FOCUSED) &&
        !(has(states, ATSPI_STATE_EDITABLE) && !has(states, ATSPI_STATE_FOCUSABLE)))
        return false;
    const TAccessible window = windowOf(object);
    return window && isActive(window.get());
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

// A control with a text to read. Firefox's panels offer an empty text too, and one has the
// focus for a moment while it passes the focus on to the page.
bool hasText(AtspiAccessible* object) {
    const TRef<AtspiText> text{atspi_accessible_get_text_iface(object)};
    if (!text) return false;
    // Most focused controls hold some text: one call, the states asked only of an empty one.
    return ask([&](GError** e) { return atspi_text_get_character_count(text.get(), e); }) > 0 ||
           has(statesOf(object), ATSPI_STATE_EDITABLE);
}

// A field reads as it is, even empty; a focused object that is no field and gives nothing to
// read (Firefox's content area, or its page before the field inside takes the focus) holds the
// focus only on its way to a control inside it.
bool isField(AtspiAccessible* control) {
    return roleOf(control) == ATSPI_ROLE_PASSWORD_TEXT ||
           has(statesOf(control), ATSPI_STATE_EDITABLE);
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

TAtspiCapture::TAtspiCapture(std::size_t heardLimit) : heardLimit_(heardLimit) { attach(); }

TAtspiCapture::~TAtspiCapture() {
    if (listener_) {
        for (const char* event : kHeardEvents)
            atspi_event_listener_deregister(listener_, event, nullptr);
        g_object_unref(listener_);
    }
    if (changeListener_) {
        atspi_event_listener_deregister(changeListener_, kFocused, nullptr);
        atspi_event_listener_deregister(changeListener_, kDeactivated, nullptr);
        g_object_unref(changeListener_);
    }
    for (AtspiAccessible* object : heard_) g_object_unref(object);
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
    if (heardLimit_) {
        listener_ = atspi_event_listener_new(&TAtspiCapture::onEvent, this, nullptr);
        for (const char* event : kHeardEvents)
            atspi_event_listener_register(listener_, event, nullptr);
    }
    changeListener_ = atspi_event_listener_new(&TAtspiCapture::reportFocusChange, this, nullptr);
    atspi_event_listener_register(changeListener_, kFocused, nullptr);
    atspi_event_listener_register(changeListener_, kDeactivated, nullptr);
    switchAccessibilityOn(kCallTimeoutMs);
    return answers(bus_);
}

void TAtspiCapture::onEvent(AtspiEvent* event, void* self) {
    auto* capture = static_cast<TAtspiCapture*>(self);
    if (g_str_has_prefix(event->type, "object:active-descendant-changed")) {
        if (G_VALUE_HOLDS(&event->any_data, ATSPI_TYPE_ACCESSIBLE))
            if (auto* descendant =
                    static_cast<AtspiAccessible*>(g_value_get_object(&event->any_data)))
                capture->remember(descendant);
    } else if (event->source &&
               // A focus lost needs no note: the object's state tells at the lookup.
               !(g_str_has_prefix(event->type, "object:state-changed") && !event->detail1)) {
        capture->remember(event->source);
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

void TAtspiCapture::remember(AtspiAccessible* object) {
    const auto known = std::find(heard_.begin(), heard_.end(), object);
    if (known != heard_.end()) {
        heard_.erase(known);
    } else {
        g_object_ref(object);
        if (heard_.size() == heardLimit_) {
            g_object_unref(heard_.back());
            heard_.pop_back();
        }
    }
    heard_.push_front(object);
}

// The newest object heard of that still has the focus (see stillFocused), one with a text
// before one without: a container may still say it has the focus too (LibreOffice's
// document window, Firefox's content area while it hands the focus on to the page).
AtspiAccessible* TAtspiCapture::heardFocus(std::optional<unsigned> foreground) const {
    // An application that did not answer once is not asked again in this capture, so that a
    // hung one costs a single timeout, not one for each of its objects.
    std::vector<AtspiApplication*> silent;
    AtspiAccessible* textless = nullptr;
    for (AtspiAccessible* object : heard_) {
        AtspiApplication* app = ATSPI_OBJECT(object)->app;
        if (std::find(silent.begin(), silent.end(), app) != silent.end()) continue;
        try {
            if (!stillFocused(object, foreground)) continue;
            if (hasText(object)) return object;
            if (!textless) textless = object;
        } catch (const EZeltoError&) {
            silent.push_back(app);  // hung, or gone
        }
    }
    return textless;
}

QString TAtspiCapture::focusedText() {
    inPassing_ = false;
    if (!attach()) fail(ForeignTextMessage::NotAttached);
    AtspiAccessible* heard = heardFocus({});
    TAccessible control(heard ? g_object_ref(heard) : nullptr);
    if (!control) {
        if (TAccessible window = activeForeignWindow()) {
            control = focusedWithin(window.get());
            if (!control) fail(ForeignTextMessage::NoFocusedControl);
        } else {
            const std::optional<unsigned> foreground = ActiveWindowProcess();
            heard = foreground ? heardFocus(foreground) : nullptr;
            if (!heard) fail(ForeignTextMessage::NoForeignSource);
            control.reset(g_object_ref(heard));
        }
    }
    control = innermost(std::move(control));
    const QString text = textOf(control.get());
    inPassing_ = text.isEmpty() && !isField(control.get());
    return text;
}
