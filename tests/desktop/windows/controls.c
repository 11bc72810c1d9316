// A plain Win32 program for the capture's tests: one window whose one control has the focus,
// of the kind the argument names (edit, multiline, password, richedit, button, superclassed: an
// edit under a class name of its own, as Delphi's and Visual Basic's edits are), or no control in a
// window that never answers UI Automation's question for its elements (unanswering); or, with
// "hotkey", another program holding Alt+Shift+F9: it ends with status 2 at once when it cannot
// have the key, else shows its window and holds the key until it ends.
#include <string.h>
#include <windows.h>

static LRESULT CALLBACK unanswering(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_GETOBJECT) Sleep(INFINITE);
    return DefWindowProcW(window, message, w, l);
}

static int run(void) {
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR command, int show) {
    (void)previous;
    (void)show;
    if (wcscmp(command, L"hotkey") == 0 &&
        !RegisterHotKey(NULL, 1, MOD_ALT | MOD_SHIFT | MOD_NOREPEAT, VK_F9))
        return 2;
    if (wcscmp(command, L"unanswering") == 0) {
        WNDCLASSW type = {0};
        type.lpfnWndProc = unanswering;
        type.hInstance = instance;
        type.lpszClassName = L"ZeltoUnanswering";
        RegisterClassW(&type);
        HWND window = CreateWindowExW(0, type.lpszClassName, L"Zelto test window",
                                      WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 200, NULL,
                                      NULL, instance, NULL);
        SetForegroundWindow(window);
        SetFocus(window);
        return run();
    }
    const wchar_t* cls = L"EDIT";
    const wchar_t* text = L"";
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
    if (wcscmp(command, L"multiline") == 0) style |= ES_MULTILINE | ES_AUTOVSCROLL;
    if (wcscmp(command, L"password") == 0) style |= ES_PASSWORD;
    if (wcscmp(command, L"button") == 0) {
        cls = L"BUTTON";
        style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
        text = L"Düğme";
    }
    if (wcscmp(command, L"superclassed") == 0) {
        WNDCLASSW type;
        GetClassInfoW(NULL, L"EDIT", &type);
        type.hInstance = instance;
        type.lpszClassName = L"TEdit";
        RegisterClassW(&type);
        cls = type.lpszClassName;
    }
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
        CreateWindowExW(0, cls, text, style, 10, 10, 360, 120, window, NULL, instance, NULL);
    SetForegroundWindow(window);
    SetFocus(control);
    return run();
}
