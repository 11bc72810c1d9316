#include "desktop/foreigntext.h"

#include <QApplication>
#include <utility>

#include "desktop/foreigncapture.h"
#include "desktop/owntext.h"

namespace {

// Zelto's own focused control is read directly, another program's through the platform's
// capture.
class TFocusedText : public TForeignText {
public:
    TFocusedText() : foreign_(createForeignCapture()) {}

    QString focusedText() override {
        if (OwnWindowFocused()) return OwnFocusedText();
        // Qt takes the focus loss as final only a moment later; meanwhile the search box's
        // editor would still be open and keep its own text, as it never does once the focus
        // has left.
        if (QApplication::activeWindow()) QApplication::setActiveWindow(nullptr);
        return foreign_->focusedText();
    }
    void onFocusChange(TFocusChange handler) override {
        foreign_->onFocusChange(std::move(handler));
    }

private:
    std::unique_ptr<TForeignText> foreign_;
};

}  // namespace

std::unique_ptr<TForeignText> createForeignText() { return std::make_unique<TFocusedText>(); }
