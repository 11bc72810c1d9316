#include "desktop/lookuptext.h"

#include <QChar>
#include <QList>
#include <algorithm>

namespace LookupText {
namespace {

constexpr char16_t kObjectReplacement = u'\uFFFC';
// A toolkit may report one selection per selected run; the first ones settle it.
constexpr int kMaxSelections = 16;

bool inWord(char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c); }

QString selectedText(TTextControl& control) {
    for (int i = 0, n = std::min(control.selectionCount(), kMaxSelections); i < n; ++i) {
        const TTextControl::TRange range = control.selection(i);
        const int start = std::max(range.start, 0);
        if (range.end <= start) continue;
        const int end = range.end - start > kMaxRead ? start + kMaxRead : range.end;
        const QString text = withoutObjects(control.text(start, end));
        if (!text.isEmpty()) return text;
    }
    return {};
}

QString wholeText(TTextControl& control, int count) {
    return withoutObjects(control.text(0, std::min(count, kMaxRead)));
}

}  // namespace

QString lookedUp(TTextControl& control) {
    if (QString selected = selectedText(control); !selected.isEmpty()) return selected;
    const int count = control.characterCount();
    if (!control.multiLine()) return wholeText(control, count);
    const int caret = control.caretOffset();
    // Without a caret (a text area that has not had the keyboard yet) nothing tells which
    // word is meant.
    if (caret < 0 || caret > count) return wholeText(control, count);
    const int start = std::max(caret - kWordReach, 0);
    const int end = count - caret > kWordReach ? caret + kWordReach : count;
    return wordAt(control.text(start, end), caret - start);
}

QString withoutObjects(QString text) { return text.remove(kObjectReplacement); }

QString wordAt(const QString& text, int caret) {
    const QList<uint> chars = text.toUcs4();
    const qsizetype size = chars.size();
    qsizetype at = std::clamp<qsizetype>(caret, 0, size);
    if (at == size || !inWord(chars[at])) {
        if (at == 0 || !inWord(chars[at - 1])) return {};
        --at;
    }
    qsizetype start = at, end = at + 1;
    while (start > 0 && inWord(chars[start - 1])) --start;
    while (end < size && inWord(chars[end])) ++end;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData() + start),
                             end - start);
}

}  // namespace LookupText
