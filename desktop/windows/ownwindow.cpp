/*
 * Tells whether the foreground window belongs to this process; false when there is none.
 */
#include <windows.h>

#include "desktop/owntext.h"

bool OwnWindowFocused() {
    const HWND foreground = GetForegroundWindow();
    DWORD process = 0;
    return foreground && GetWindowThreadProcessId(foreground, &process) &&
           process == GetCurrentProcessId();
}
