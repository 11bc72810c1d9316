#pragma once

#include "desktop/capturethread.h"
#include "desktop/foreigntext.h"

// Zelto's own focused control when one of its windows has the focus, read directly: asking
// the accessibility bus about this very process would wait on itself. Else another
// program's, through the capture makeForeign makes, which runs on a thread of its own so
// that a slow program never holds the window up.
class TFocusedText : public TForeignText {
public:
    explicit TFocusedText(TCaptureThread::TFactory makeForeign);

    QString focusedText() override;
    void requestFocusedText(TDone done) override;
    void onFocusChange(TFocusChange handler) override;

private:
    TCaptureThread foreign_;
};
