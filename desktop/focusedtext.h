#pragma once

#include <memory>

#include "desktop/foreigntext.h"

// Zelto's own focused control when one of its windows has the focus, read directly: asking
// the accessibility bus about this very process would wait on itself. Else another
// program's, through `foreign`.
class TFocusedText : public TForeignText {
public:
    explicit TFocusedText(std::unique_ptr<TForeignText> foreign);

    QString focusedText() override;
    bool focusInPassing() const override { return foreignRead_ && foreign_->focusInPassing(); }
    void onFocusChange(TFocusChange handler) override;

private:
    std::unique_ptr<TForeignText> foreign_;
    bool foreignRead_ = false;  // the last reading was another program's
};
