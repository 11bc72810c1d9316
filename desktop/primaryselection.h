#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "desktop/foreigntext.h"

// The X11 PRIMARY selection (what the user last selected), only when the X client that owns
// it also owns the active window: one program's selection never answers for another.
// Nothing when there is none, when it is empty, or when its owner does not answer at once.
std::optional<QString> ActiveClientSelection();

// For programs that offer nothing on the accessibility bus (xterm, Java without its bridge)
// or offer no text in the control that has the focus (Emacs, Okular): when the bus finds no
// foreign window, no focused control or no text in it, the active program's own selection
// is looked up instead. Every other outcome of the bus stands.
class TPrimaryFallback : public TForeignText {
public:
    explicit TPrimaryFallback(std::unique_ptr<TForeignText> bus) : bus_(std::move(bus)) {}

    QString focusedText() override;
    void onFocusChange(TFocusChange handler) override { bus_->onFocusChange(std::move(handler)); }

private:
    std::unique_ptr<TForeignText> bus_;
};
