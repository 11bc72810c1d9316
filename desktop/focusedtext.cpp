#include "desktop/focusedtext.h"

#include <QApplication>
#include <utility>

#include "desktop/owntext.h"

namespace {

// Qt takes the focus loss as final only a moment later; meanwhile the search box's editor
// would still be open and keep its own text, as it never does once the focus has left.
void leaveOwnWindow() {
    if (QApplication::activeWindow()) QApplication::setActiveWindow(nullptr);
}

}  // namespace

TFocusedText::TFocusedText(TCaptureThread::TFactory makeForeign)
    : foreign_(std::move(makeForeign)) {}

QString TFocusedText::focusedText() {
    if (OwnWindowFocused()) return OwnFocusedText();
    leaveOwnWindow();
    return foreign_.focusedText();
}

void TFocusedText::requestFocusedText(TDone done) {
    if (!OwnWindowFocused()) {
        leaveOwnWindow();
        foreign_.request(std::move(done));
        return;
    }
    foreign_.supersede();
    done(TCaptureResult::of([] { return OwnFocusedText(); }));
}

void TFocusedText::onFocusChange(TFocusChange handler) {
    foreign_.onFocusChange(std::move(handler));
}
