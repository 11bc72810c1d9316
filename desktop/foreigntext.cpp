#include "desktop/foreigntext.h"

#include <QApplication>
#include <utility>

#include "desktop/atspicapture.h"
#include "desktop/owntext.h"
#include "desktop/primaryselection.h"

namespace {

// Zelto's own focused control is read directly: asking the accessibility bus about this very
// process would wait on itself.
class TFocusedText : public TForeignText {
public:
    TFocusedText() {
        // Only X11 tells which client owns the selection and which the active window.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            foreign_ = std::make_unique<TPrimaryFallback>(std::make_unique<TAtspiCapture>());
        else
            foreign_ = std::make_unique<TAtspiCapture>();
    }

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
