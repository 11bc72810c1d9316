// A plain Win32 program for the desktop tests: one window whose one control has the focus,
// of the kind the argument names (edit, multiline, password, richedit); or, with "hotkey",
// another program holding Alt+Shift+F9: it ends with status 2 at once when it cannot have
// the key, else shows its window and holds the key until it ends.
#include <string.h>
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR command, int show) {
    (void)previous;
    (void)show;
    if (wcscmp(command, L"hotkey") == 0 &&
        !RegisterHotKey(NULL, 1, MOD_ALT | MOD_SHIFT | MOD_NOREPEAT, VK_F9))
        return 2;
    const wchar_t* cls = L"EDIT";
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
    if (wcscmp(command, L"multiline") == 0) style |= ES_MULTILINE | ES_AUTOVSCROLL;
    if (wcscmp(command, L"password") == 0) style |= ES_PASSWORD;
    if (wcscmp(command, L"richedit") == 0) {
        LoadLibraryW(L"msftedit.dll");
        cls = L"RICHEDIT50W";
    }
    HWND window =
        CreateWindowExW(0, L"STATIC", L"Zelto test controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50,
                        50, 400, 200, NULL, NULL, instance, NULL);
    // A static window passes no keys on: the control is the top window's one child that
    // takes them.
    HWND control =
        CreateWindowExW(0, cls, L"", style, 10, 10, 360, 120, window, NULL, instance, NULL);
    SetForegroundWindow(window);
    SetFocus(control);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
