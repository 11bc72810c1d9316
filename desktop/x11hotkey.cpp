#include "desktop/x11hotkey.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

// After Qt: Xlib's macros (Status, KeyPress, ...) would break Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace {

// A held key's repeat is a release and a press at the same time, give or take a tick of the
// server's clock; a person's next press comes far later.
constexpr uint32_t kRepeatSlackMs = 2;

bool isRepeat(uint32_t pressTime, uint32_t releaseTime) {
    return pressTime - releaseTime <= kRepeatSlackMs;
}

QNativeInterface::QX11Application* x11() {
    return qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The modifier bit the keymap gives a modifier key; Alt and NumLock are not fixed bits.
uint16_t maskOf(Display* display, KeySym keysym) {
    return static_cast<uint16_t>(XkbKeysymToModifiers(display, keysym));
}

std::array<uint16_t, 4> lockVariants(Display* display) {
    const uint16_t numLock = maskOf(display, XK_Num_Lock);
    return {0, XCB_MOD_MASK_LOCK, numLock, static_cast<uint16_t>(XCB_MOD_MASK_LOCK | numLock)};
}

KeySym keysymOf(int key) {
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return XK_F1 + (key - Qt::Key_F1);
    if (key >= 0x20 && key <= 0xff) return key;  // Latin-1 keys share their keysym's value
    return NoSymbol;
}

}  // namespace

TX11Hotkey::TX11Hotkey() { QCoreApplication::instance()->installNativeEventFilter(this); }

TX11Hotkey::~TX11Hotkey() {
    // Past the application's end the X connection is gone, and the server drops the grabs.
    if (!QCoreApplication::instance()) return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    while (!grabs_.empty()) unregisterHotkey(grabs_.begin()->first);
}

std::optional<TX11Hotkey::TGrab> TX11Hotkey::grabFor(QKeyCombination combination) const {
    auto* native = x11();
    if (!native || !native->display()) return std::nullopt;
    Display* display = native->display();

    const KeySym keysym = keysymOf(combination.key());
    const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    if (keycode == 0) return std::nullopt;

    const Qt::KeyboardModifiers wanted = combination.keyboardModifiers();
    uint16_t modifiers = 0;
    const std::pair<Qt::KeyboardModifier, uint16_t> table[] = {
        {Qt::ShiftModifier, XCB_MOD_MASK_SHIFT},
        {Qt::ControlModifier, XCB_MOD_MASK_CONTROL},
        {Qt::AltModifier, maskOf(display, XK_Alt_L)},
        {Qt::MetaModifier, maskOf(display, XK_Super_L)},
    };
    for (const auto& [modifier, mask] : table) {
        if (!wanted.testFlag(modifier)) continue;
        if (mask == 0) return std::nullopt;
        modifiers |= mask;
    }
    return TGrab{static_cast<uint8_t>(keycode), modifiers};
}

bool TX11Hotkey::grab(const TGrab& grab) {
    xcb_connection_t* connection = x11()->connection();
    const xcb_window_t root = rootWindow(connection);
    std::vector<xcb_void_cookie_t> cookies;
    for (uint16_t locks : lockVariants(x11()->display()))
        cookies.push_back(xcb_grab_key_checked(connection, 0, root, grab.modifiers | locks,
                                               grab.keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    bool granted = true;
    for (const auto& cookie : cookies) {
        std::unique_ptr<xcb_generic_error_t, decltype(&free)> error(
            xcb_request_check(connection, cookie), &free);
        if (error) granted = false;  // BadAccess: another client holds this variant
    }
    if (!granted) ungrab(grab);
    return granted;
}

void TX11Hotkey::ungrab(const TGrab& grab) {
    xcb_connection_t* connection = x11()->connection();
    const xcb_window_t root = rootWindow(connection);
    // Ungrabbing a variant held by another client leaves that client's grab alone.
    for (uint16_t locks : lockVariants(x11()->display()))
        xcb_ungrab_key(connection, grab.keycode, root, grab.modifiers | locks);
    xcb_flush(connection);
}

bool TX11Hotkey::registerHotkey(int id, QKeyCombination combination) {
    unregisterHotkey(id);
    const std::optional<TGrab> wanted = grabFor(combination);
    if (!wanted || !grab(*wanted)) return false;
    grabs_[id] = *wanted;
    return true;
}

void TX11Hotkey::unregisterHotkey(int id) {
    const auto found = grabs_.find(id);
    if (found == grabs_.end()) return;
    ungrab(found->second);
    grabs_.erase(found);
    if (pressed_ == id) {
        pressed_.reset();
        releasedAt_.reset();
        overtaken_ = false;
    }
}

bool TX11Hotkey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || grabs_.empty()) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key->event != rootWindow(x11()->connection())) return false;

    if (type == XCB_KEY_PRESS) {
        if (releasedAt_) {
            if (isRepeat(key->time, *releasedAt_) && grabs_.at(*pressed_).keycode == key->detail) {
                releasedAt_.reset();  // still held, and grabbed again
                emit grabbed(*pressed_);
                return false;
            }
            endGrab();  // that release ended a keystroke; this press begins another
        }
        // The modifiers count only on the press: xdotool and people let go of them first.
        const uint16_t locks = lockVariants(x11()->display()).back();
        const uint16_t held = key->state & 0xff & ~locks;
        for (const auto& [id, grab] : grabs_)
            if (grab.keycode == key->detail && grab.modifiers == held) {
                pressed_ = id;
                // A repeat the server made just before the key came up, seen here only after
                // its keystroke has ended: its release is that keystroke's, already counted.
                overtaken_ = endedAt_ && isRepeat(key->time, *endedAt_);
                emit grabbed(id);
            }
    } else if (pressed_ && !releasedAt_ && grabs_.at(*pressed_).keycode == key->detail) {
        if (overtaken_) {
            pressed_.reset();
            overtaken_ = false;
            return false;
        }
        // Held, the key repeats as a release and a press: the grab goes on while the server
        // has the key down again, and its press is on its way here.
        releasedAt_ = key->time;
        if (!isDown(key->detail)) endGrab();
    }
    return false;  // Qt still sees the event and keeps its X timestamp current
}

bool TX11Hotkey::isDown(uint8_t keycode) const {
    xcb_connection_t* connection = x11()->connection();
    const std::unique_ptr<xcb_query_keymap_reply_t, decltype(&free)> keymap(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr), &free);
    return keymap && (keymap->keys[keycode / 8] & (1 << (keycode % 8)));
}

void TX11Hotkey::endGrab() {
    const int id = *pressed_;
    pressed_.reset();
    endedAt_ = releasedAt_;
    releasedAt_.reset();
    emit activated(id);
}
