#include "desktop/foreigntext.h"

#include <QApplication>
#include <utility>

#include "desktop/atspicapture.h"
#include "desktop/owntext.h"

namespace {

// Zelto's own focused control is read directly: asking the accessibility bus about this very
// process would wait on itself.
class TFocusedText : public TForeignText {
public:
    QString focusedText() override {
        if (OwnWindowFocused()) return OwnFocusedText();
        // Qt takes the focus loss as final only a moment later; meanwhile the search box's
        // editor would still be open and keep its own text, as it never does once the focus
        // has left.
        if (QApplication::activeWindow()) QApplication::setActiveWindow(nullptr);
        return capture_.focusedText();
    }
    void onFocusChange(TFocusChange handler) override {
        capture_.onFocusChange(std::move(handler));
    }

private:
    TAtspiCapture capture_;
};

}  // namespace

std::unique_ptr<TForeignText> createForeignText() { return std::make_unique<TFocusedText>(); }
