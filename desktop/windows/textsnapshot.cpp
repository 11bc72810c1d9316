/*
 * Turns UTF-16 offsets into character offsets once, at construction, so later reads index whole
 * code points.
 */
#include "desktop/windows/textsnapshot.h"

#include <QStringView>
#include <algorithm>
#include <utility>

// characters() reads text_, so text_ must stay declared before the offsets.
TTextSnapshot::TTextSnapshot(QString text, int selectionStart, int selectionEnd, int caret,
                             bool multiLine)
    : text_(std::move(text)),
      chars_(text_.toUcs4()),
      start_(characters(selectionStart)),
      end_(characters(selectionEnd)),
      caret_(caret < 0 ? -1 : characters(caret)),
      multiLine_(multiLine) {}

QString TTextSnapshot::text(int start, int end) {
    start = std::clamp<int>(start, 0, int(chars_.size()));
    end = std::clamp<int>(end, start, int(chars_.size()));
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars_.constData()) + start,
                             end - start);
}

// Counts the code points before the offset: past one letter and a surrogate pair, unit 3 becomes
// character 2.
int TTextSnapshot::characters(int units) const {
    const QStringView head = QStringView(text_).left(std::clamp<int>(units, 0, text_.size()));
    return int(head.toUcs4().size());
}
