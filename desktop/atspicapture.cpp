#include "desktop/atspicapture.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSemaphore>
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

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
// A window's activation and its loss: GTK 4 reports them as its "active" state changing.
constexpr const char* kActivationEvents[] = {"window:activate", kDeactivated,
                                             "object:state-changed:active"};

struct TUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using TRef = std::unique_ptr<T, TUnref>;
using TAccessible = TRef<AtspiAccessible>;

[[noreturn]] void fail(TCaptureFailure reason) { throw ECaptureFailed(reason); }

// A bound on the wait for the GUI thread to hand a connection over: it answers at once
// unless a modal loop or the window's end holds it, when the hand-over is left for later.
constexpr int kHandOverMs = 100;

// Hands bus to context on the GUI thread, between two of its own dispatches, while this
// thread waits: libatspi's move of a connection breaks when another thread uses the
// connection meanwhile. Whether it was handed over.
bool handOver(DBusConnection* bus, GMainContext* context) {
    struct THandOver {
        QSemaphore done;
        std::atomic<int> state{0};  // waiting, handing over, or given up
    };
    const auto task = std::make_shared<THandOver>();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [task, bus, context = g_main_context_ref(context)] {
            if (int waiting = 0; task->state.compare_exchange_strong(waiting, 1)) {
                atspi_dbus_connection_setup_with_g_main(bus, context);
                task->done.release();
            }
            g_main_context_unref(context);
        },
        Qt::QueuedConnection);
    if (task->done.tryAcquire(1, kHandOverMs)) return true;
    if (int waiting = 0; task->state.compare_exchange_strong(waiting, 2)) return false;
    task->done.acquire();  // under way
    return true;
}

// libatspi opens a program's own connection once it has first met the program, at any call
// or event, and has the process's default context serve it: the GUI thread's, which would
// then wait on the program too. Before a call may go over it, it goes to this thread's
// context. Only the capture's thread comes here with a context.
void handleHere(gpointer object) {
    GMainContext* here = g_main_context_get_thread_default();
    const AtspiApplication* app = ATSPI_OBJECT(object)->app;
    if (!here || !app || !app->bus) return;
    // Each held by a reference, so that no later connection takes the address of one.
    static std::set<DBusConnection*> handed;
    if (handed.count(app->bus) || !handOver(app->bus, here)) return;
    handed.insert(dbus_connection_ref(app->bus));
}

// Runs one AT-SPI call into object's application; a call that fails means the application
// could not be asked.
template <typename Call, typename Object, typename... Arguments>
auto ask(Call call, Object* object, Arguments... arguments) {
    handleHere(object);
    GError* error = nullptr;
    auto result = call(object, arguments..., &error);
    if (error) {
        g_error_free(error);
        fail(TCaptureFailure::NotAttached);
    }
    return result;
}

TRef<AtspiStateSet> statesOf(AtspiAccessible* object) {
    handleHere(object);
    TRef<AtspiStateSet> states(atspi_accessible_get_state_set(object));
    if (!states) fail(TCaptureFailure::NotAttached);
    return states;
}

bool has(const TRef<AtspiStateSet>& states, AtspiStateType state) {
    return atspi_state_set_contains(states.get(), state);
}

// GTK 4 never reports SHOWING; what it shows is VISIBLE.
bool shown(const TRef<AtspiStateSet>& states) {
    return has(states, ATSPI_STATE_SHOWING) || has(states, ATSPI_STATE_VISIBLE);
}

guint processOf(AtspiAccessible* object) { return ask(atspi_accessible_get_process_id, object); }

bool isOwn(AtspiAccessible* object) { return processOf(object) == static_cast<guint>(getpid()); }

int childCount(AtspiAccessible* object) { return ask(atspi_accessible_get_child_count, object); }

TAccessible childAt(AtspiAccessible* object, int index) {
    return TAccessible(ask(atspi_accessible_get_child_at_index, object, index));
}

AtspiRole roleOf(AtspiAccessible* object) { return ask(atspi_accessible_get_role, object); }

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
    handleHere(container);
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

// Takes the string libatspi hands over, which the caller must free.
QString takeUtf8(gchar* text) {
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

// GTK 4 tells a window's activation only by an event: its states never say so (its dialogs
// on Wayland, where no active X window stands in). Other toolkits' states tell it as it is.
bool tellsActivationByEventOnly(AtspiAccessible* window) {
    // Asked of the application: an object an event named may not know its own.
    const TAccessible app(ask(atspi_accessible_get_application, window));
    if (!app) return false;
    const QString toolkit = takeUtf8(ask(atspi_accessible_get_toolkit_name, app.get()));
    const QString version = takeUtf8(ask(atspi_accessible_get_toolkit_version, app.get()));
    return toolkit == QLatin1String("GTK") && version.startsWith(QLatin1String("4."));
}

// Active by its state, or, for a toolkit that tells it by an event only, as the window that
// reported its activation last and has not reported losing it since.
bool isActive(AtspiAccessible* window, AtspiAccessible* activated) {
    return has(statesOf(window), ATSPI_STATE_ACTIVE) ||
           (window == activated && tellsActivationByEventOnly(window));
}

// The active window among the applications other than this one, if any. An application
// that does not answer, or has just gone, is passed over.
TAccessible activeForeignWindow(AtspiAccessible* activated) {
    TAccessible desktop(atspi_get_desktop(0));
    for (int i = 0, apps = childCount(desktop.get()); i < apps; ++i) {
        try {
            TAccessible app = childAt(desktop.get(), i);
            if (!app || isOwn(app.get())) continue;
            for (int j = 0, windows = childCount(app.get()); j < windows; ++j) {
                TAccessible window = childAt(app.get(), j);
                if (window && isActive(window.get(), activated)) return window;
            }
        } catch (const ECaptureFailed&) {
        }
    }
    return {};
}

// The top-level window that holds object: its ancestor just below the application, or the
// topmost one (LibreOffice's windows name no parent).
TAccessible windowOf(AtspiAccessible* object) {
    TAccessible node(g_object_ref(object));
    for (int depth = 0; depth <= kDepthLimit; ++depth) {
        TAccessible parent(ask(atspi_accessible_get_parent, node.get()));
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
bool stillFocused(AtspiAccessible* object, std::optional<unsigned> foreground,
                  AtspiAccessible* activated) {
    if (isOwn(object) || (foreground && processOf(object) != *foreground)) return false;
    const TRef<AtspiStateSet> states = statesOf(object);
    if (!shown(states)) return false;
    if (foreground) return has(states, ATSPI_STATE_FOCUSED);
    if (!has(states, ATSPI_STATE_FOCUSED) &&
        !(has(states, ATSPI_STATE_EDITABLE) && !has(states, ATSPI_STATE_FOCUSABLE)))
        return false;
    const TAccessible window = windowOf(object);
    return window && isActive(window.get(), activated);
}

bool isMultiLine(AtspiAccessible* control, AtspiRole role) {
    const TRef<AtspiStateSet> states = statesOf(control);
    if (has(states, ATSPI_STATE_MULTI_LINE)) return true;
    if (has(states, ATSPI_STATE_SINGLE_LINE)) return false;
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
    TBusText(TAccessible control, TRef<AtspiText> text, AtspiRole role)
        : control_(std::move(control)), text_(std::move(text)), role_(role) {}

    int characterCount() override { return ask(atspi_text_get_character_count, text_.get()); }
    int caretOffset() override { return ask(atspi_text_get_caret_offset, text_.get()); }
    int selectionCount() override { return ask(atspi_text_get_n_selections, text_.get()); }
    TRange selection(int index) override {
        const std::unique_ptr<AtspiRange, decltype(&g_free)> range(
            ask(atspi_text_get_selection, text_.get(), index), &g_free);
        if (!range) return {};
        return {range->start_offset, range->end_offset};
    }
    QString text(int start, int end) override {
        return takeUtf8(ask(atspi_text_get_text, text_.get(), start, end));
    }
    bool multiLine() override { return isMultiLine(control_.get(), role_); }
    std::unique_ptr<TTextControl> embedded(int offset) override;

private:
    TAccessible control_;
    TRef<AtspiText> text_;
    AtspiRole role_;
};

// Through the hypertext's link at offset, as a page names the object its text stands for.
std::unique_ptr<TTextControl> TBusText::embedded(int offset) {
    const TRef<AtspiHypertext> hypertext{atspi_accessible_get_hypertext_iface(control_.get())};
    if (!hypertext) return {};
    const int index = ask(atspi_hypertext_get_link_index, hypertext.get(), offset);
    if (index < 0) return {};
    const TRef<AtspiHyperlink> link(ask(atspi_hypertext_get_link, hypertext.get(), index));
    if (!link) return {};
    TAccessible object(ask(atspi_hyperlink_get_object, link.get(), 0));
    if (!object) return {};
    const AtspiRole role = roleOf(object.get());
    // A page's password field is never read, as the field itself is not.
    if (role == ATSPI_ROLE_PASSWORD_TEXT) return {};
    TRef<AtspiText> text{atspi_accessible_get_text_iface(object.get())};
    if (!text) return {};
    return std::make_unique<TBusText>(std::move(object), std::move(text), role);
}

// Objects that hold controls rather than being one: their names are titles, never a text.
bool isContainer(AtspiRole role) {
    switch (role) {
        case ATSPI_ROLE_APPLICATION:
        case ATSPI_ROLE_FRAME:
        case ATSPI_ROLE_WINDOW:
        case ATSPI_ROLE_DIALOG:
        case ATSPI_ROLE_ALERT:
        case ATSPI_ROLE_FILE_CHOOSER:
        case ATSPI_ROLE_INTERNAL_FRAME:
        case ATSPI_ROLE_DESKTOP_FRAME:
        case ATSPI_ROLE_ROOT_PANE:
        case ATSPI_ROLE_LAYERED_PANE:
        case ATSPI_ROLE_GLASS_PANE:
        case ATSPI_ROLE_OPTION_PANE:
        case ATSPI_ROLE_SCROLL_PANE:
        case ATSPI_ROLE_SPLIT_PANE:
        case ATSPI_ROLE_VIEWPORT:
        case ATSPI_ROLE_PANEL:
        case ATSPI_ROLE_FILLER:
        case ATSPI_ROLE_GROUPING:
        case ATSPI_ROLE_SECTION:
        case ATSPI_ROLE_FORM:
        case ATSPI_ROLE_EMBEDDED:
        case ATSPI_ROLE_CANVAS:
        case ATSPI_ROLE_DRAWING_AREA:
        case ATSPI_ROLE_TOOL_BAR:
        case ATSPI_ROLE_STATUS_BAR:
        case ATSPI_ROLE_MENU_BAR:
        case ATSPI_ROLE_PAGE_TAB_LIST:
        case ATSPI_ROLE_DOCUMENT_FRAME:
        case ATSPI_ROLE_DOCUMENT_TEXT:
        case ATSPI_ROLE_DOCUMENT_WEB:
        case ATSPI_ROLE_DOCUMENT_EMAIL:
        case ATSPI_ROLE_DOCUMENT_PRESENTATION:
        case ATSPI_ROLE_DOCUMENT_SPREADSHEET:
        case ATSPI_ROLE_REDUNDANT_OBJECT:
        case ATSPI_ROLE_UNKNOWN:
        case ATSPI_ROLE_INVALID:
            return true;
        default:
            return false;
    }
}

QString textOf(AtspiAccessible* control) {
    const AtspiRole role = roleOf(control);
    // A password field hands out nothing, as Windows refuses WM_GETTEXT on one.
    if (role == ATSPI_ROLE_PASSWORD_TEXT) return {};
    if (TRef<AtspiText> text{atspi_accessible_get_text_iface(control)}) {
        TBusText busText(TAccessible(g_object_ref(control)), std::move(text), role);
        if (std::optional<QString> meant = LookupText::lookedUp(busText)) return *meant;
        fail(TCaptureFailure::NoText);
    }
    if (isContainer(role)) fail(TCaptureFailure::NoText);
    const QString name =
        LookupText::withoutObjects(takeUtf8(ask(atspi_accessible_get_name, control)));
    if (name.isEmpty()) fail(TCaptureFailure::NoText);
    return name;
}

// A control with a text to read. Firefox's panels offer an empty text too, and one has the
// focus for a moment while it passes the focus on to the page.
bool hasText(AtspiAccessible* object) {
    const TRef<AtspiText> text{atspi_accessible_get_text_iface(object)};
    if (!text) return false;
    // Most focused controls hold some text: one call, the states asked only of an empty one.
    return ask(atspi_text_get_character_count, text.get()) > 0 ||
           has(statesOf(object), ATSPI_STATE_EDITABLE);
}

// A field reads as it is, even empty; a focused object that is no field and gives nothing to
// read holds the focus only on its way to a control inside it.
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
    if (activationListener_) {
        for (const char* event : kActivationEvents)
            atspi_event_listener_deregister(activationListener_, event, nullptr);
        g_object_unref(activationListener_);
    }
    for (AtspiAccessible* object : heard_) g_object_unref(object);
    setActivated(nullptr);
}

// libatspi aborts the process on any call without a bus, and tries to connect only once:
// so it starts only when the bus is known to be there, and the check is repeated until then.
bool TAtspiCapture::attach() {
    if (bus_) return answers(bus_);
    DBusConnection* bus = atspi_get_a11y_bus();
    if (!bus) return false;
    atspi_set_timeout(kCallTimeoutMs, 0);
    atspi_init();
    // The bus's messages are handled where the capture runs, on the thread that made it;
    // atspi_init() has just tied them to the process's default context.
    if (GMainContext* here = g_main_context_get_thread_default()) atspi_set_main_context(here);
    bus_ = bus;
    if (heardLimit_) {
        listener_ = atspi_event_listener_new(&TAtspiCapture::onEvent, this, nullptr);
        for (const char* event : kHeardEvents)
            atspi_event_listener_register(listener_, event, nullptr);
    }
    activationListener_ = atspi_event_listener_new(&TAtspiCapture::onActivation, this, nullptr);
    for (const char* event : kActivationEvents)
        atspi_event_listener_register(activationListener_, event, nullptr);
    changeListener_ = atspi_event_listener_new(&TAtspiCapture::reportFocusChange, this, nullptr);
    atspi_event_listener_register(changeListener_, kFocused, nullptr);
    atspi_event_listener_register(changeListener_, kDeactivated, nullptr);
    switch_ = std::make_unique<TAccessibilityKeeper>(kCallTimeoutMs);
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

void TAtspiCapture::onActivation(AtspiEvent* event, void* self) {
    auto* capture = static_cast<TAtspiCapture*>(self);
    const bool activated = std::string_view(event->type) == "window:activate" ||
                           (std::string_view(event->type) != kDeactivated && event->detail1);
    if (activated && event->source) {
        capture->setActivated(event->source);
        capture->wake(event->source);
    } else if (event->source == capture->activated_)
        capture->setActivated(nullptr);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void TAtspiCapture::setActivated(AtspiAccessible* window) {
    if (window) g_object_ref(window);
    if (activated_) g_object_unref(activated_);
    activated_ = window;
}

// Chromium puts its pages on the bus only once an assistive program asks one of its objects
// for its attributes, as screen readers do; any other application just answers. Each
// application is asked once, when a window of it first comes to the front or is read.
void TAtspiCapture::wake(AtspiAccessible* object) {
    const AtspiApplication* app = ATSPI_OBJECT(object)->app;
    if (!app || !app->bus_name || !woken_.insert(app->bus_name).second) return;
    try {
        if (!isOwn(object))
            if (GHashTable* attributes = ask(atspi_accessible_get_attributes, object))
                g_hash_table_unref(attributes);
    } catch (const ECaptureFailed&) {
        // gone, or hung: asked no more
    }
}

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
            if (!stillFocused(object, foreground, activated_)) continue;
            if (hasText(object)) return object;
            if (!textless) textless = object;
        } catch (const ECaptureFailed&) {
            silent.push_back(app);  // hung, or gone
        }
    }
    return textless;
}

QString TAtspiCapture::focusedText() {
    if (!attach()) fail(TCaptureFailure::NotAttached);
    AtspiAccessible* heard = heardFocus({});
    TAccessible control(heard ? g_object_ref(heard) : nullptr);
    if (!control) {
        if (TAccessible window = activeForeignWindow(activated_)) {
            wake(window.get());
            control = focusedWithin(window.get());
            if (!control) fail(TCaptureFailure::NoFocusedControl);
        } else {
            const std::optional<unsigned> foreground = ActiveWindowProcess();
            heard = foreground ? heardFocus(foreground) : nullptr;
            if (!heard) fail(TCaptureFailure::NoForeignSource);
            control.reset(g_object_ref(heard));
        }
    }
    wake(control.get());
    control = innermost(std::move(control));
    try {
        if (QString text = textOf(control.get()); !text.isEmpty() || isField(control.get()))
            return text;
    } catch (const ECaptureFailed& failure) {
        if (failure.reason() != TCaptureFailure::NoText || isField(control.get())) throw;
    }
    fail(TCaptureFailure::FocusInPassing);
}
