// createHotkey (desktop/hotkey.h) on Windows.
#include "desktop/hotkey.h"
#include "desktop/windows/win32hotkey.h"

std::unique_ptr<THotkey> createHotkey() { return std::make_unique<TWin32Hotkey>(); }
