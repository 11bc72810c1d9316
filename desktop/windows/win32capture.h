#pragma once

#include "desktop/foreigntext.h"

// Another program's focused Win32 control, read through its window messages: the foreground
// window's input thread attached to this one's for GetFocus, then WM_GETTEXT, and EM_GETSEL
// on edit and rich-edit controls for the selection and the caret. Any other focused window is
// read through UI Automation (desktop/windows/uiacapture.h).
class TWin32Capture : public TForeignText {
public:
    QString focusedText() override;
    // Windows tells no program of another's focus changes without a hook in every process.
    void onFocusChange(TFocusChange) override {}
};
