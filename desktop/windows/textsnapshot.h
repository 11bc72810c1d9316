#pragma once

#include <QList>
#include <QString>

#include "desktop/lookuptext.h"

// A control's text read once, with its selection and caret, for the lookup's rule: what a
// Win32 edit control's messages or UI Automation hand over. Offsets are given in UTF-16
// units, as both count them; the rule's count characters.
class TTextSnapshot : public TTextControl {
public:
    // An empty selection where selectionEnd is not past selectionStart; no caret where caret
    // is negative.
    TTextSnapshot(QString text, int selectionStart, int selectionEnd, int caret, bool multiLine);

    int characterCount() override { return int(chars_.size()); }
    int caretOffset() override { return caret_; }
    int selectionCount() override { return end_ > start_ ? 1 : 0; }
    TRange selection(int) override { return {start_, end_}; }
    QString text(int start, int end) override;
    bool multiLine() override { return multiLine_; }
    // A snapshot holds plain text: nothing embedded.
    std::unique_ptr<TTextControl> embedded(int) override { return nullptr; }

private:
    int characters(int units) const;

    QString text_;
    QList<uint> chars_;
    int start_;
    int end_;
    int caret_;
    bool multiLine_;
};
