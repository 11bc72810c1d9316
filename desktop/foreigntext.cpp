#include "desktop/foreigntext.h"

#include <QApplication>
#include <utility>

#include "desktop/atspicapture.h"
#include "desktop/capturethread.h"
#include "desktop/owntext.h"
#include "desktop/primaryselection.h"

namespace {

// Zelto's own focused control is read directly: asking the accessibility bus about this very
// process would wait on itself.
class TFocusedText : public TForeignText {
public:
    TFocusedText()
        : foreign_([]() -> std::unique_ptr<TForeignText> {
              // Only X11 tells which client owns the selection and which the active window.
              if (QGuiApplication::platformName() == QLatin1String("xcb"))
                  return std::make_unique<TPrimaryFallback>(std::make_unique<TAtspiCapture>());
              return std::make_unique<TAtspiCapture>();
          }) {}

    QString focusedText() override {
        if (OwnWindowFocused()) return OwnFocusedText();
        leaveOwnWindow();
        return foreign_.focusedText();
    }
    void requestFocusedText(TDone done) override {
        if (!OwnWindowFocused()) {
            leaveOwnWindow();
            foreign_.request(std::move(done));
            return;
        }
        foreign_.supersede();
        done(TCaptureResult::of([] { return OwnFocusedText(); }));
    }
    void onFocusChange(TFocusChange handler) override {
        foreign_.onFocusChange(std::move(handler));
    }

private:
    // Qt takes the focus loss as final only a moment later; meanwhile the search box's
    // editor would still be open and keep its own text, as it never does once the focus has
    // left.
    static void leaveOwnWindow() {
        if (QApplication::activeWindow()) QApplication::setActiveWindow(nullptr);
    }

    TCaptureThread foreign_;
};

}  // namespace

std::unique_ptr<TForeignText> createForeignText() { return std::make_unique<TFocusedText>(); }
