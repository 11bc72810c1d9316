#include "desktop/singleinstance.h"

#include <windows.h>

#include <string>

namespace {

// The session's name for Zelto: a mutex in the session's own namespace, held while the
// first copy runs, and a message-only window of that name, which later starts write to.
const wchar_t* const kName = L"" ZELTO_APP_ID;
const wchar_t* const kMutexName = L"Local\\" ZELTO_APP_ID;
// A running copy still opening a large dictionary answers once its window stands.
constexpr UINT kAnswerMs = 25000;

// The copy that claimed the name; the window answers for it.
TSingleInstance* claimed = nullptr;

// The later start's word comes as WM_COPYDATA, its text UTF-16, sent to the window on the
// GUI thread.
LRESULT CALLBACK answer(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message != WM_COPYDATA || !claimed) return DefWindowProcW(window, message, w, l);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(l);
    emit claimed->showRequested(QString::fromWCharArray(static_cast<const wchar_t*>(data->lpData),
                                                        int(data->cbData / sizeof(wchar_t))));
    return TRUE;
}

}  // namespace

bool TSingleInstance::claim() {
    // Held, never closed: it goes with the process.
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
    if (!mutex) return true;  // the system cannot tell: this start runs on its own
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = answer;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kName;
    RegisterClassW(&windowClass);
    const HWND window = CreateWindowExW(0, kName, kName, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        windowClass.hInstance, nullptr);
    if (window) claimed = this;
    return true;
}

bool TSingleInstance::handOver(const QString& word) {
    const HWND running = FindWindowExW(HWND_MESSAGE, nullptr, kName, nullptr);
    if (!running) return false;
    DWORD process = 0;
    GetWindowThreadProcessId(running, &process);
    // Windows lets the running copy come to the front only when this one, which has the
    // foreground, allows it.
    AllowSetForegroundWindow(process);
    const std::wstring text = word.toStdWString();
    COPYDATASTRUCT data{};
    data.cbData = DWORD(text.size() * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(text.data());
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(running, WM_COPYDATA, 0, LPARAM(&data), SMTO_ABORTIFHUNG, kAnswerMs,
                               &result) &&
           result;
}
