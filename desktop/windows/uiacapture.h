#pragma once

#include <windows.h>

#include <QString>

namespace UiaClient {
struct TApi;
}

// The focused element inside control, a window whose controls are no Win32 controls (a
// browser, an office program, Qt and other toolkits), read through UI Automation: its
// selection, else its value, else the word at its caret, as the lookup means it; never a
// password field's text, a window's title or an element's name. Throws ECaptureFailed when
// there is nothing to read or the program does not answer in time.
QString uiaFocusedText(HWND control);

// The same read through api on the calling thread, which must be in a COM apartment, without
// a bound on the time it takes.
QString uiaReadFocused(const UiaClient::TApi& api, HWND control);
