#include "desktop/windows/win32hotkey.h"

#include <windows.h>

#include <QCoreApplication>
#include <optional>

namespace {

std::optional<UINT> virtualKey(Qt::Key key) {
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return UINT(key);  // the virtual keys of letters and digits are their ASCII codes
    return std::nullopt;
}

UINT modifiers(Qt::KeyboardModifiers keys) {
    // MOD_NOREPEAT: a held key gives one WM_HOTKEY, not one per repeat.
    UINT result = MOD_NOREPEAT;
    if (keys & Qt::AltModifier) result |= MOD_ALT;
    if (keys & Qt::ShiftModifier) result |= MOD_SHIFT;
    if (keys & Qt::ControlModifier) result |= MOD_CONTROL;
    if (keys & Qt::MetaModifier) result |= MOD_WIN;
    return result;
}

}  // namespace

TWin32Hotkey::TWin32Hotkey() { QCoreApplication::instance()->installNativeEventFilter(this); }

TWin32Hotkey::~TWin32Hotkey() {
    while (!registered_.empty()) unregisterHotkey(registered_.begin()->first);
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TWin32Hotkey::registerHotkey(int id, QKeyCombination combination) {
    unregisterHotkey(id);
    const std::optional<UINT> key = virtualKey(combination.key());
    // Fails with ERROR_HOTKEY_ALREADY_REGISTERED while another program holds the combination.
    if (!key || !RegisterHotKey(nullptr, id, modifiers(combination.keyboardModifiers()), *key))
        return false;
    registered_[id] = combination;
    return true;
}

void TWin32Hotkey::unregisterHotkey(int id) {
    if (registered_.erase(id)) UnregisterHotKey(nullptr, id);
}

bool TWin32Hotkey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "windows_dispatcher_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_HOTKEY || msg->hwnd || !registered_.count(int(msg->wParam)))
        return false;
    emit activated(int(msg->wParam));
    return true;
}
