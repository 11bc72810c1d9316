// createForeignText (desktop/foreigntext.h) on Windows.
#include "desktop/focusedtext.h"
#include "desktop/foreigntext.h"
#include "desktop/windows/win32capture.h"

// TFocusedText gets a function that makes a TWin32Capture, not a ready one; nothing is captured
// here.
std::unique_ptr<TForeignText> createForeignText() {
    return std::make_unique<TFocusedText>(
        []() -> std::unique_ptr<TForeignText> { return std::make_unique<TWin32Capture>(); });
}
