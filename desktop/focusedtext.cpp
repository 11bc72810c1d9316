#include "desktop/focusedtext.h"

#include <QApplication>
#include <utility>

#include "desktop/owntext.h"

TFocusedText::TFocusedText(std::unique_ptr<TForeignText> foreign) : foreign_(std::move(foreign)) {}

QString TFocusedText::focusedText() {
    foreignRead_ = !OwnWindowFocused();
    if (!foreignRead_) return OwnFocusedText();
    // Qt takes the focus loss as final only a moment later; meanwhile the search box's
    // editor would still be open and keep its own text, as it never does once the focus
    // has left.
    if (QApplication::activeWindow()) QApplication::setActiveWindow(nullptr);
    return foreign_->focusedText();
}

void TFocusedText::onFocusChange(TFocusChange handler) {
    foreign_->onFocusChange(std::move(handler));
}
