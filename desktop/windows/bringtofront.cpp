#include "desktop/bringtofront.h"

#include <windows.h>

#include <QWidget>

namespace {

// Wine leaves the activation of a window the X window manager manages to that manager,
// which gives the keyboard to a window as it maps, not to one that asks.
bool underWine() {
    static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version");
    return wine;
}

}  // namespace

// Windows gives the foreground only to a thread that shares the input state of the one
// holding it (or that has just had its input): attached to that thread for the moment of
// the change, the window comes to the front instead of only flashing its taskbar button.
void bringWindowToFront(QWidget* window) {
    if (underWine() && window->isVisible() && !window->isActiveWindow()) window->hide();
    window->show();  // back from the tray, with its taskbar button
    window->raise();
    const HWND own = HWND(window->winId());
    if (IsIconic(own)) ShowWindow(own, SW_RESTORE);
    const DWORD ownThread = GetCurrentThreadId();
    const HWND foreground = GetForegroundWindow();
    const DWORD thread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    const bool attached =
        thread && thread != ownThread && AttachThreadInput(ownThread, thread, TRUE);
    SetForegroundWindow(own);
    if (attached) AttachThreadInput(ownThread, thread, FALSE);
    window->activateWindow();
}
