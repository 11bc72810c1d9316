#include "focusreturn.h"

#include "foreigntext.h"
#include "hotkey.h"
#include "owntext.h"

TFocusReturn::TFocusReturn(THotkey& hotkey, TForeignText& capture, int boundMs)
    : capture_(capture), boundMs_(boundMs) {
    wait_.setSingleShot(true);
    connect(&wait_, &QTimer::timeout, this, [this] {
        grabbed_ = focusBack_ = false;
        emit settled();
    });
    connect(&hotkey, &THotkey::grabbed, this, [this] {
        grabbed_ = true;
        focusBack_ = false;
    });
    capture.onFocusChange([this](bool gained) { onFocusChange(gained); });
}

TFocusReturn::~TFocusReturn() { capture_.onFocusChange({}); }

void TFocusReturn::await() {
    // The own window keeps its focus through the grab; a zero wait still leaves the bus's
    // dispatch and the key's handling before the lookup runs.
    const bool ready = (grabbed_ && focusBack_) || OwnWindowFocused();
    wait_.start(ready ? 0 : boundMs_);
}

void TFocusReturn::onFocusChange(bool gained) {
    focusBack_ = gained;
    if (gained && wait_.isActive()) wait_.start(0);
}
