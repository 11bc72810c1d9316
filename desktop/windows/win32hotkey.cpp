#include "desktop/windows/win32hotkey.h"

#include <windows.h>

#include <optional>

namespace {

const wchar_t* const kWindowClass = L"ZeltoHotkey";
// How often a held key is looked at until it is released.
constexpr int kReleasePollMs = 10;

std::optional<UINT> virtualKey(Qt::Key key) {
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return UINT(key);  // the virtual keys of letters and digits are their ASCII codes
    return std::nullopt;
}

UINT modifiers(Qt::KeyboardModifiers keys) {
    // MOD_NOREPEAT: a held key gives one WM_HOTKEY, not one per repeat, where the system
    // knows the flag (Windows 7 on; Vista and Wine repeat it anyway, see onHotkey).
    UINT result = MOD_NOREPEAT;
    if (keys & Qt::AltModifier) result |= MOD_ALT;
    if (keys & Qt::ShiftModifier) result |= MOD_SHIFT;
    if (keys & Qt::ControlModifier) result |= MOD_CONTROL;
    if (keys & Qt::MetaModifier) result |= MOD_WIN;
    return result;
}

bool down(UINT key) { return GetAsyncKeyState(int(key)) & 0x8000; }

// Only ids registered on the window come to it.
LRESULT CALLBACK receive(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* hotkey = reinterpret_cast<TWin32Hotkey*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message != WM_HOTKEY || !hotkey) return DefWindowProcW(window, message, w, l);
    hotkey->onHotkey(int(w));
    return 0;
}

}  // namespace

TWin32Hotkey::TWin32Hotkey() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = receive;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);  // fails harmlessly for a second hotkey object
    window_ = CreateWindowExW(0, kWindowClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
    if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, LONG_PTR(this));
    release_.setInterval(kReleasePollMs);
    connect(&release_, &QTimer::timeout, this, &TWin32Hotkey::watchRelease);
}

TWin32Hotkey::~TWin32Hotkey() {
    while (!registered_.empty()) unregisterHotkey(registered_.begin()->first);
    if (window_) DestroyWindow(window_);
}

bool TWin32Hotkey::registerHotkey(int id, QKeyCombination combination) {
    unregisterHotkey(id);
    const std::optional<UINT> key = virtualKey(combination.key());
    // Fails with ERROR_HOTKEY_ALREADY_REGISTERED while another program holds the combination.
    if (!window_ || !key ||
        !RegisterHotKey(window_, id, modifiers(combination.keyboardModifiers()), *key))
        return false;
    registered_[id] = combination;
    return true;
}

void TWin32Hotkey::unregisterHotkey(int id) {
    held_.erase(id);
    if (registered_.erase(id)) UnregisterHotKey(window_, id);
}

void TWin32Hotkey::onHotkey(int id) {
    // A repeat comes while the key is down since the last activation.
    if (!registered_.count(id) || !held_.insert(id).second) return;
    release_.start();
    emit activated(id);
}

void TWin32Hotkey::watchRelease() {
    std::erase_if(held_, [this](int id) { return !down(*virtualKey(registered_[id].key())); });
    if (held_.empty()) release_.stop();
}
