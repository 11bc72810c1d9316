// Which text of a foreign control the lookup key takes, over a control held in memory that
// records what it was asked to read.
#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/lookuptext.h"

namespace {

// Offsets, the caret and selections count whole code points, because the text is held as UCS-4. A
// letter beyond the basic plane is thus one step: in the case BeyondTheBasicPlane the caret 3
// stands between the two letters, where in UTF-16 it would split the first one.
class TMemoryControl : public TTextControl {
public:
    // A caret of -1 stands for no caret. Nothing is checked here, so that a case can also give a
    // caret past the end or a reversed selection.
    TMemoryControl(const QString& text, int caret, std::vector<TRange> selections, bool multiLine)
        : chars_(text.toUcs4()),
          caret_(caret),
          selections_(std::move(selections)),
          multiLine_(multiLine) {}

    int characterCount() override { return chars_.size(); }
    int caretOffset() override { return caret_; }
    int selectionCount() override { return selections_.size(); }
    TRange selection(int index) override { return selections_.at(index); }
    QString text(int start, int end) override {
        // Noted before the range is clamped, so it is the length asked for and not the length
        // returned. A lookup that relied on the clamping below would show up in this number.
        largestRead = std::max(largestRead, end - start);
        start = std::clamp<int>(start, 0, chars_.size());
        // Clamped against the start already limited above, which keeps the bounds of this clamp in
        // order. A reversed range reads as empty text.
        end = std::clamp<int>(end, start, chars_.size());
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars_.constData() + start),
                                 end - start);
    }
    bool multiLine() override { return multiLine_; }
    // Hands out a copy, so what the lookup reads inside an embedded control is counted in the
    // copy's largestRead and not in this one's. An offset without a control gives a null pointer.
    std::unique_ptr<TTextControl> embedded(int offset) override {
        const auto inner = embedded_.find(offset);
        if (inner == embedded_.end()) return {};
        return std::make_unique<TMemoryControl>(inner->second);
    }
    // The control the object replacement character at offset stands for.
    void embed(int offset, const TMemoryControl& inner) { embedded_.emplace(offset, inner); }

    // Grows over the life of the control and is not reset, so each measured case needs a control
    // of its own.
    int largestRead = 0;

private:
    QList<uint> chars_;
    int caret_;
    std::vector<TRange> selections_;
    bool multiLine_;
    // Held by value: copying a control copies the whole tree below it, and a later change to the
    // original leaves the copy as it was.
    std::map<int, TMemoryControl> embedded_;
};

// The name becomes part of the GoogleTest name, so it must be unique and made of letters and
// digits. Selections run from their start up to, but not including, their end: {6, 12} of "Kitap
// defter" is "defter".
struct TLookupCase {
    const char* name;
    QString text;
    int caret;
    std::vector<TTextControl::TRange> selections;
    bool multiLine;
    std::optional<QString> expected;  // nothing: the control holds no text that is meant
};

class LookupTextTest : public testing::TestWithParam<TLookupCase> {};

TEST_P(LookupTextTest, TakesWhatTheUserMeans) {
    const TLookupCase& c = GetParam();
    TMemoryControl control(c.text, c.caret, c.selections, c.multiLine);
    const std::optional<QString> meant = LookupText::lookedUp(control);
    // An empty text and no text are different answers: an empty entry gives "", an entry of
    // objects alone gives nothing. The placeholder below makes the second one readable in a
    // failure.
    EXPECT_EQ(meant.has_value(), c.expected.has_value());
    EXPECT_EQ(meant.value_or("<nothing>").toStdString(),
              c.expected.value_or("<nothing>").toStdString());
}

// The cases count on these offsets: "kitap" is 14 to 19 with the line break at 19, the two spaces
// are at 26 and 27, the second "satır" is 28 to 33, and 39 is just after "çiçek". A change to the
// text moves them all.
const QString kDocument = QStringLiteral("Birinci satır kitap\nikinci  satır çiçek\n");
// The word takes 13 to 18, so the caret 18 is right after it, before the blank lines.
const QString kPrompt = QStringLiteral("user@host:~$ kalem\n\n\n\n");
// The objects stand at 0, 6 and 14. The selection {0, 7} therefore covers an object, "Kitap" and
// another object, and gives "Kitap" once they are dropped.
const QString kObjects = QStringLiteral("\uFFFCKitap\uFFFC defter\uFFFC");

// A selection that yields no text hands the choice on, first to a later selection and then to the
// caret: {0, 1} of kObjects is a lone object, so the caret 2 decides and gives "Kitap".
// Punctuation before the caret is stepped over, but a space is not: "kitap, defter" at 5 gives
// "kitap", while "kitap ." at 7 gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Controls, LookupTextTest,
    testing::Values(
        // Single-line: the whole text, whatever the caret.
        TLookupCase{"EntryWholeText", "Kitap defter", 3, {}, false, "Kitap defter"},
        TLookupCase{"EntryEmpty", "", 0, {}, false, ""},
        TLookupCase{"EntryWithoutCaret", "İSTANBUL", -1, {}, false, "İSTANBUL"},
        TLookupCase{"EntrySelectionWins", "Kitap defter", 0, {{6, 12}}, false, "defter"},
        TLookupCase{"EntryAllSelected", " Kitap ", 7, {{0, 7}}, false, " Kitap "},
        TLookupCase{"EntryObjectsDropped", kObjects, 0, {}, false, "Kitap defter"},
        TLookupCase{
            "EntryOfObjectsOnly", QStringLiteral("\uFFFC\uFFFC"), 0, {}, false, std::nullopt},
        TLookupCase{"EmptyDocument", "", 0, {}, true, ""},
        // Multi-line: the word at the caret.
        TLookupCase{"CaretAtWordStart", kDocument, 14, {}, true, "kitap"},
        TLookupCase{"CaretInsideWord", kDocument, 16, {}, true, "kitap"},
        TLookupCase{"CaretAfterWordAtLineEnd", kDocument, 19, {}, true, "kitap"},
        TLookupCase{"CaretAtTextStart", kDocument, 0, {}, true, "Birinci"},
        TLookupCase{"CaretAtTextEnd", "kitap", 5, {}, true, "kitap"},
        TLookupCase{"CaretAfterTurkishWord", kDocument, 39, {}, true, "çiçek"},
        TLookupCase{"CaretBetweenTwoSpaces", kDocument, 27, {}, true, std::nullopt},
        TLookupCase{"CaretOnEmptyLine", "kitap\n\n", 6, {}, true, std::nullopt},
        TLookupCase{"CaretAfterSpaceTakesNoWord", "kitap ", 6, {}, true, std::nullopt},
        TLookupCase{"CaretAtPunctuationTakesTheWordBefore", "kitap, defter", 5, {}, true, "kitap"},
        TLookupCase{"CaretAfterClosingPunctuation", "Bu bir kitap.", 13, {}, true, "kitap"},
        TLookupCase{"CaretAfterPunctuationRuns", "(kitap),", 8, {}, true, "kitap"},
        TLookupCase{"CaretAfterATrailingApostrophe", "Ankara’", 7, {}, true, "Ankara"},
        TLookupCase{"CaretAfterPunctuationAfterASpace", "kitap .", 7, {}, true, std::nullopt},
        TLookupCase{"PromptWordBeforeCaret", kPrompt, 18, {}, true, "kalem"},
        TLookupCase{"CombiningMarkStaysInWord",
                    QStringLiteral("Ki\u0307tap yaz"),
                    1,
                    {},
                    true,
                    QStringLiteral("Ki\u0307tap")},
        TLookupCase{"BeyondTheBasicPlane",
                    QStringLiteral("a \U0001D400\U0001D401 b"),
                    3,
                    {},
                    true,
                    QStringLiteral("\U0001D400\U0001D401")},
        TLookupCase{"ApostropheJoinsASuffix", "Ankara'da kaldı", 9, {}, true, "Ankara'da"},
        TLookupCase{"TypographicApostropheJoinsASuffix",
                    QStringLiteral("Ankara\u2019da"),
                    7,
                    {},
                    true,
                    QStringLiteral("Ankara\u2019da")},
        TLookupCase{"CaretOnTheApostrophe", "Ankara'da", 6, {}, true, "Ankara'da"},
        TLookupCase{"ApostropheAfterAWordJoinsNothing", "'kitap' dedi", 6, {}, true, "kitap"},
        TLookupCase{"ObjectsSplitWords", kObjects, 2, {}, true, "Kitap"},
        TLookupCase{"OnlyAnObjectAtTheCaret", kObjects, 0, {}, true, std::nullopt},
        // Multi-line without a caret: nothing tells which word, so the whole text.
        TLookupCase{"NoCaret", kDocument, -1, {}, true, kDocument},
        TLookupCase{"CaretPastTheEnd", kDocument, 1000, {}, true, kDocument},
        TLookupCase{"NoCaretObjectsDropped", kObjects, -1, {}, true, "Kitap defter"},
        // Multi-line: a selection is taken as it is.
        TLookupCase{"DocumentSelection", kDocument, 19, {{14, 19}}, true, "kitap"},
        TLookupCase{"SelectionAcrossLines", kDocument, 0, {{14, 27}}, true, "kitap\nikinci "},
        TLookupCase{"ReversedSelectionIgnored", kDocument, 16, {{19, 14}}, true, "kitap"},
        TLookupCase{"EmptySelectionIgnored", kDocument, 2, {{5, 5}}, true, "Birinci"},
        TLookupCase{"SelectionOfObjectsOnlyIgnored", kObjects, 2, {{0, 1}}, true, "Kitap"},
        TLookupCase{
            "LaterSelectionWhenTheFirstIsEmpty", kDocument, 0, {{3, 3}, {28, 33}}, true, "satır"},
        TLookupCase{"SelectionObjectsDropped", kObjects, 0, {{0, 7}}, true, "Kitap"}),
    [](const testing::TestParamInfo<TLookupCase>& info) { return info.param.name; });

// A web page's text is one object replacement character for each paragraph; its selection
// and caret stand on the paragraph that holds them, which has its own.
TEST(LookupTextPageTest, FollowsIntoTheEmbeddedObject) {
    const QString page = QStringLiteral("\uFFFC\uFFFC");
    // In the first paragraph "Birinci" is 0 to 7, "kelebek" 8 to 15 and "kedi" 16 to 20. The
    // second one gets its caret at its very end, so following into it gives "kalem".
    const QString first = "Birinci kelebek kedi", second = QStringLiteral("İkinci paragraf kalem");
    struct TPage {
        const char* name;
        int caret;
        std::vector<TTextControl::TRange> selections;
        TMemoryControl firstParagraph;
        bool embedsSecond;
        std::optional<QString> expected;
    };
    // With neither caret nor selection this paragraph would give its whole text, so a lookup that
    // entered it by mistake would not pass for "kalem" or for nothing.
    const TMemoryControl plain(first, -1, {}, true);
    for (TPage& c : std::vector<TPage>{
             {"double-clicked word", 0, {{0, 1}}, {first, 7, {{0, 7}}, true}, true, "Birinci"},
             {"selection across paragraphs",
              0,
              {{0, 2}},
              {first, 16, {{16, 20}}, true},
              true,
              "kedi"},
             {"caret browsing after a word", 1, {}, plain, true, "kalem"},
             {"caret in a paragraph", 0, {}, {first, 12, {}, true}, true, "kelebek"},
             {"an object that is not there", 1, {}, plain, false, std::nullopt},
             {"no caret, nothing selected", -1, {}, plain, true, std::nullopt},
         }) {
        TMemoryControl control(page, c.caret, c.selections, true);
        control.embed(0, c.firstParagraph);
        // Left out, the page still shows an object at 1 but embedded(1) returns null, and the
        // lookup has to end with nothing.
        if (c.embedsSecond) control.embed(1, TMemoryControl(second, second.size(), {}, true));
        const std::optional<QString> meant = LookupText::lookedUp(control);
        EXPECT_EQ(meant.value_or("<nothing>").toStdString(),
                  c.expected.value_or("<nothing>").toStdString())
            << c.name;
    }
}

// An object inside an object (a table's cell in its row on the page) is followed as deep as
// a page nests them, and no deeper.
TEST(LookupTextPageTest, FollowsNestedObjectsToABound) {
    // Builds from the inside out: nested(3) is the text "kalem" wrapped in three controls that
    // each hold a single object.
    const auto nested = [](int depth) {
        TMemoryControl inner("kalem", 5, {}, true);
        for (int i = 0; i < depth; ++i) {
            // Caret and selection both point at the object, so each level leads inward by either
            // of them.
            TMemoryControl outer(QStringLiteral("\uFFFC"), 0, {{0, 1}}, true);
            outer.embed(0, inner);
            // The outer control already holds its own copy of the inner one, so the variable can
            // be reused for the next level.
            inner = outer;
        }
        return inner;
    };
    // The two depths leave the exact bound open: three levels must be followed, forty must not.
    TMemoryControl shallow = nested(3), deep = nested(40);
    EXPECT_EQ(LookupText::lookedUp(shallow).value_or("<nothing>").toStdString(), "kalem");
    EXPECT_FALSE(LookupText::lookedUp(deep).has_value());
}

// The captured text as the word a Turkish reader means, and the stem looked up when nothing
// begins with the word and its suffix.
TEST(LookupWordTest, TrimsAndLowersAsTurkishIsWritten) {
    struct TWord {
        QString captured;
        QString word;
        // Empty when the word has no suffix set off by an apostrophe.
        QString stem;
    };
    for (const TWord& c : {
             TWord{"IŞIK", "ışık", ""},
             TWord{"ÜZÜM", "üzüm", ""},
             TWord{"İSTANBUL", "istanbul", ""},
             TWord{QStringLiteral("I\u0307K"), "ik", ""},
             TWord{"ÇĞÖ ÂÎÛ", "çğö âîû", ""},
             TWord{"valley.", "valley", ""},
             TWord{"(kitap),", "kitap", ""},
             TWord{" kitap ", "kitap", ""},
             TWord{"\t«Kitap»\n", "kitap", ""},
             TWord{"kitap defter", "kitap defter", ""},
             TWord{"e-posta", "e-posta", ""},
             TWord{"3,5", "3,5", ""},
             TWord{QStringLiteral("Ki\u0307"), QStringLiteral("ki\u0307"), ""},
             TWord{QStringLiteral("\u0307kitap"), "kitap", ""},
             TWord{"Ankara'da", "ankara'da", "ankara"},
             TWord{QStringLiteral("“Ankara’nın”"), QStringLiteral("ankara’nın"), "ankara"},
             TWord{"Ankara'", "ankara", ""},
             TWord{"'da", "da", ""},
             TWord{"...", "", ""},
             TWord{"", "", ""},
         }) {
        const QString word = LookupText::asWord(c.captured);
        EXPECT_EQ(word.toStdString(), c.word.toStdString()) << c.captured.toStdString();
        // The stem is taken from the trimmed word, not from the captured text. "Ankara'" has lost
        // its apostrophe by then, so it has no stem.
        EXPECT_EQ(LookupText::stemOf(word).toStdString(), c.stem.toStdString())
            << c.captured.toStdString();
    }
}

// Five megabytes over the bus in one read outlast any bounded call: only what the lookup
// needs is read.
TEST(LookupTextLongTest, ReadsOnlyWhatTheLookupNeeds) {
    const QString word = "Kitap ";
    // 5242880 / 6 rounds down to 873813 repetitions, so the text ends with a complete word and its
    // space.
    const QString huge = word.repeated(5 * (1 << 20) / word.size());
    struct TLong {
        const char* name;
        int caret;
        std::vector<TTextControl::TRange> selections;
        bool multiLine;
        QString expected;
        int largestRead;
    };
    // Rounded down to the start of a word: half the size is 2621439, less the remainder 3 gives
    // 2621436. Two further on, the caret is inside "Kitap".
    const int middle = huge.size() / 2 - huge.size() / 2 % word.size();
    // At the end the caret stands on the last space, one before the end of the text. The reach
    // behind it plus that one character makes kWordReach + 1, so the lookup must cut its range to
    // the character count itself.
    for (const TLong& c : {
             TLong{"word at the caret", middle + 2, {}, true, "Kitap", 2 * LookupText::kWordReach},
             TLong{"word at the end",
                   static_cast<int>(huge.size()) - 1,
                   {},
                   true,
                   "Kitap",
                   LookupText::kWordReach + 1},
             TLong{"whole selection",
                   0,
                   {{0, static_cast<int>(huge.size())}},
                   true,
                   huge.left(LookupText::kMaxRead),
                   LookupText::kMaxRead},
             TLong{"single line",
                   0,
                   {},
                   false,
                   huge.left(LookupText::kMaxRead),
                   LookupText::kMaxRead},
             TLong{"no caret", -1, {}, true, huge.left(LookupText::kMaxRead), LookupText::kMaxRead},
         }) {
        TMemoryControl control(huge, c.caret, c.selections, c.multiLine);
        EXPECT_EQ(LookupText::lookedUp(control).value_or(""), c.expected) << c.name;
        // Compared for equality, not as an upper limit, so a change in how far the lookup reads
        // has to be made here as well.
        EXPECT_EQ(control.largestRead, c.largestRead) << c.name;
    }
}

}  // namespace
