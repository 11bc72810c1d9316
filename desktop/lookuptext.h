#pragma once

#include <QString>
#include <memory>
#include <optional>

// A foreign control's text as the lookup asks for it. Offsets count characters (code
// points), as the accessibility bus does; a read may be slow, so the rule asks only for
// the stretches it needs.
class TTextControl {
public:
    struct TRange {
        int start = 0;
        int end = 0;
    };

    virtual ~TTextControl() = default;
    virtual int characterCount() = 0;
    // Negative when the control has no caret.
    virtual int caretOffset() = 0;
    virtual int selectionCount() = 0;
    virtual TRange selection(int index) = 0;
    // The characters from start up to end.
    virtual QString text(int start, int end) = 0;
    // A document, a paragraph or a terminal, rather than an entry or a field.
    virtual bool multiLine() = 0;
    // The control that an object replacement character (U+FFFC) at offset stands for (a web
    // page's paragraph in the page's text); null where there is none or it has no text.
    virtual std::unique_ptr<TTextControl> embedded(int offset) = 0;
};

namespace LookupText {

// Far more than the search box holds, and more than any entry of a toolkit takes; a control
// longer than this gives its beginning.
constexpr int kMaxRead = 65536;
// Characters read on each side of the caret: more than the search box holds.
constexpr int kWordReach = 256;

// What the user means to look up: the selection when there is one; else a single-line
// control's whole text; else the word at the caret, or the word the caret stands just
// after (a multi-line control without a caret gives its whole text). Where a selection holds
// only embedded objects, or the caret stands on one, the rule follows into that object (a
// page's paragraph); object replacement characters (U+FFFC) never come through. Nothing when the
// control holds text but none of it is meant (the caret between two spaces, a page of embedded
// objects only); an empty control gives its empty text.
std::optional<QString> lookedUp(TTextControl& control);

// Without the object replacement characters that stand for embedded objects.
QString withoutObjects(QString text);

// The word around caret (an index into text, in characters), or the word ending at it or at
// the punctuation just before it; empty when the caret touches no word. A word is a run of letters,
// digits and combining marks, with the apostrophes between them that join a suffix to a name
// (Ankara'da, Ankara’da).
QString wordAt(const QString& text, int caret);

// The captured text as a Turkish reader means it: without the spaces and punctuation around
// it, lowered by the Turkish alphabet (I to ı, İ to i, every other capital as usual).
QString asWord(const QString& captured);

// The part of word before its first joining apostrophe (ankara'da: ankara), or empty: what
// is looked up when nothing begins with the word and its suffix.
QString stemOf(const QString& word);

}  // namespace LookupText
