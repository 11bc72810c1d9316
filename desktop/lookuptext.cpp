#include "desktop/lookuptext.h"

#include <QChar>
#include <QList>
#include <algorithm>
#include <vector>

namespace LookupText {
namespace {

constexpr char16_t kObjectReplacement = u'\uFFFC';
// A toolkit may report one selection per selected run; the first ones settle it.
constexpr int kMaxSelections = 16;

bool inWord(char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c); }

bool isApostrophe(char32_t c) { return c == u'\'' || c == u'\u2019'; }

// Whether the character at i belongs to a word: an apostrophe only between two word
// characters, where Turkish writes a suffix after a name.
bool inWordAt(const QList<uint>& chars, qsizetype i) {
    if (inWord(chars[i])) return true;
    return isApostrophe(chars[i]) && i > 0 && i + 1 < chars.size() && inWord(chars[i - 1]) &&
           inWord(chars[i + 1]);
}

QString fromChars(const QList<uint>& chars, qsizetype start, qsizetype end) {
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData() + start),
                             end - start);
}

// Qt's own lowering knows the Turkish dotless and dotted I only where it was built with ICU.
QString lowerTurkish(const QString& text) {
    QString turkish;
    turkish.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'I' && i + 1 < text.size() && text[i + 1] == u'\u0307') {
            turkish += u'i';  // a decomposed İ
            ++i;
        } else if (c == u'I') {
            turkish += u'\u0131';
        } else if (c == u'\u0130') {
            turkish += u'i';
        } else {
            turkish += c;
        }
    }
    return turkish.toLower();
}

// Embedded objects inside embedded objects: a page's table cell in its row in the page.
constexpr int kMaxDepth = 8;

std::optional<QString> lookedUp(TTextControl& control, int depth);

// The offsets of the objects that text, read from start, holds (at most kMaxSelections).
std::vector<int> objectOffsets(const QString& text, int start) {
    std::vector<int> offsets;
    const QList<uint> chars = text.toUcs4();
    for (qsizetype i = 0; i < chars.size() && offsets.size() < kMaxSelections; ++i)
        if (chars[i] == kObjectReplacement) offsets.push_back(start + int(i));
    return offsets;
}

QString selectedText(TTextControl& control, int depth) {
    for (int i = 0, n = std::min(control.selectionCount(), kMaxSelections); i < n; ++i) {
        const TTextControl::TRange range = control.selection(i);
        const int start = std::max(range.start, 0);
        if (range.end <= start) continue;
        const int end = range.end - start > kMaxRead ? start + kMaxRead : range.end;
        const QString text = control.text(start, end);
        if (QString plain = withoutObjects(text); !plain.isEmpty()) return plain;
        // A page reports the paragraphs that hold its selection; each has its own.
        if (depth < kMaxDepth)
            for (const int offset : objectOffsets(text, start))
                if (std::unique_ptr<TTextControl> inner = control.embedded(offset))
                    if (QString selected = selectedText(*inner, depth + 1); !selected.isEmpty())
                        return selected;
    }
    return {};
}

QString wholeText(TTextControl& control, int count) {
    return withoutObjects(control.text(0, std::min(count, kMaxRead)));
}

QString unselectedText(TTextControl& control, int count, int depth) {
    if (!control.multiLine()) return wholeText(control, count);
    const int caret = control.caretOffset();
    // Without a caret (a text area that has not had the keyboard yet) nothing tells which
    // word is meant.
    if (caret < 0 || caret > count) return wholeText(control, count);
    const int start = std::max(caret - kWordReach, 0);
    const int end = count - caret > kWordReach ? caret + kWordReach : count;
    const QString around = control.text(start, end);
    // A page's caret stands on the paragraph that holds the caret.
    if (depth < kMaxDepth && caret < count &&
        around.toUcs4().value(caret - start) == kObjectReplacement)
        if (std::unique_ptr<TTextControl> inner = control.embedded(caret))
            return lookedUp(*inner, depth + 1).value_or(QString());
    return wordAt(around, caret - start);
}

std::optional<QString> lookedUp(TTextControl& control, int depth) {
    if (QString selected = selectedText(control, depth); !selected.isEmpty()) return selected;
    const int count = control.characterCount();
    if (count <= 0) return QString();
    const QString meant = unselectedText(control, count, depth);
    if (meant.isEmpty()) return std::nullopt;
    return meant;
}

}  // namespace

std::optional<QString> lookedUp(TTextControl& control) { return lookedUp(control, 0); }

QString withoutObjects(QString text) { return text.remove(kObjectReplacement); }

QString wordAt(const QString& text, int caret) {
    const QList<uint> chars = text.toUcs4();
    const qsizetype size = chars.size();
    qsizetype at = std::clamp<qsizetype>(caret, 0, size);
    if (at == size || !inWordAt(chars, at)) {
        // Just after a word's closing punctuation (kitap.| or Ankara'| while the suffix is
        // still to come) the caret means that word.
        while (at > 0 && !inWordAt(chars, at - 1) && !QChar::isSpace(chars[at - 1]) &&
               chars[at - 1] != kObjectReplacement)
            --at;
        if (at == 0 || !inWordAt(chars, at - 1)) return {};
        --at;
    }
    qsizetype start = at, end = at + 1;
    while (start > 0 && inWordAt(chars, start - 1)) --start;
    while (end < size && inWordAt(chars, end)) ++end;
    return fromChars(chars, start, end);
}

QString asWord(const QString& captured) {
    const QList<uint> chars = captured.toUcs4();
    qsizetype start = 0, end = chars.size();
    // A mark at the end belongs to the letter before it; one at the start to nothing.
    while (start < end && !QChar::isLetterOrNumber(chars[start])) ++start;
    while (end > start && !inWord(chars[end - 1])) --end;
    return lowerTurkish(fromChars(chars, start, end));
}

QString stemOf(const QString& word) {
    const QList<uint> chars = word.toUcs4();
    for (qsizetype i = 1; i + 1 < chars.size(); ++i)
        if (isApostrophe(chars[i]) && inWordAt(chars, i)) return fromChars(chars, 0, i);
    return {};
}

}  // namespace LookupText
