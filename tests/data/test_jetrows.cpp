// The row functions on their own, without libmdb: pages the maker wrote, cracked by the
// columns their table definition states, and the same pages with one fault each.
#include <gtest/gtest.h>

#include <QBuffer>
#include <functional>
#include <vector>

#include "base/error.h"
#include "data/jetformat.h"
#include "data/jetrows.h"
#include "tools/jetwriter.h"

namespace {

using namespace JetFormat;
using JetRows::le16;
using JetRows::le32;
using JetRows::TColumn;
using JetRows::TPlace;
using JetRows::TRowShape;
using TPage = std::vector<unsigned char>;

constexpr int kPageSize = TJetWriter::kPageSize;
constexpr std::uint32_t kTableDefinitionPage = 4;  // the dictionary's, in the maker's files
// The letter ş is U+015F and takes two bytes in UTF-16, so this text is 6000 bytes long. That is
// more than one Jet 4 page of 4096 bytes can hold, which forces the writer to lay the meaning out
// as a chain.
const QString kLongMeaning = QString(3000, QChar(u'ş'));

// The made file cut into pages, with the page number as the index, together with the row shape
// read from its own table definition. page() uses at(), so a number past the file throws
// std::out_of_range, which damages() does not take for damage.
struct TDictionary {
    std::vector<TPage> pages;
    TRowShape shape;
    const TPage& page(std::uint32_t number) const { return pages.at(number); }
    // Page 0 is passed over. A page counts when both its type byte and its owner match, which
    // keeps the data pages of other tables out. The numbers come back in ascending order.
    std::vector<std::uint32_t> dataPages() const {
        std::vector<std::uint32_t> found;
        for (std::uint32_t n = 1; n < pages.size(); ++n)
            if (pages[n][0] == kDataPage &&
                le32(pages[n].data() + DataPage::kOwnerOffset) == kTableDefinitionPage)
                found.push_back(n);
        return found;
    }
};

// The columns as a table definition describes them.
TRowShape shapeOf(const TPage& definition) {
    // The column descriptors lie back to back from kColumnsOffset, kSize bytes each. What is read
    // goes through checkColumns at the end, so a definition at odds with itself throws here
    // instead of giving a shape.
    const unsigned char* d = definition.data();
    std::vector<TColumn> columns;
    for (std::uint32_t n = 0; n < le16(d + TableDefinition::kColumnCountOffset); ++n) {
        using namespace ColumnDescriptor;
        const unsigned char* c = d + TableDefinition::kColumnsOffset + n * ColumnDescriptor::kSize;
        const bool fixed = c[kFlagsOffset] & kFixedColumn;
        // The values follow the order of TColumn's fields: type, size, fixed, number, offset among
        // the fixed data, variable index. A fixed column has no turn among the variable ones and
        // gets index 0, whatever its descriptor holds there.
        columns.push_back({c[kTypeOffset], int(le16(c + ColumnDescriptor::kLengthOffset)), fixed,
                           int(le16(c + kNumberOffset)), int(le16(c + kFixedOffsetOffset)),
                           fixed ? 0 : le16(c + kVariableIndexOffset)});
    }
    return JetRows::checkColumns(columns, le16(d + TableDefinition::kVariableColumnsOffset),
                                 le16(d + TableDefinition::kMaxColumnsOffset));
}

// A short, a single-row and a chained meaning.
TDictionary makeDictionary() {
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    TJetWriter writer(device, {});
    // The tests rely on this order: row 0 has its meaning inline, row 1 on one long-value row, row
    // 2 in a chain. The keys count from 1, so they are the row number plus one.
    writer.addEntry(QStringLiteral("ağaç"), QStringLiteral("tree"));
    writer.addEntry(QStringLiteral("elma"), QString(1000, QChar('a')));
    writer.addEntry(QStringLiteral("şeftali"), kLongMeaning);
    writer.finish();
    TDictionary dictionary;
    // The file must be a whole number of pages long, or the last copy would read past the end of
    // the bytes.
    for (qsizetype at = 0; at < bytes.size(); at += kPageSize)
        dictionary.pages.emplace_back(bytes.begin() + at, bytes.begin() + at + kPageSize);
    dictionary.shape = shapeOf(dictionary.page(kTableDefinitionPage));
    return dictionary;
}

// Made at the first call and shared by the tests after that. It is const because a change would
// leak from one test into the next: a test that wants a fault copies a page and spoils the copy.
const TDictionary& dictionary() {
    static const TDictionary made = makeDictionary();
    return made;
}

QString textAt(const TPage& page, TPlace place) {
    // Compressed text gives at most one unit for a byte, so a buffer of as many units as there are
    // bytes is large enough for either form. The decoder returns how many it wrote, and the string
    // is cut to that.
    std::u16string units(std::size_t(place.length), u'\0');
    units.resize(JetRows::decodeJet4Text(page.data() + place.start, place.length, units.data()));
    return QString::fromStdU16String(units);
}

// True when the call throws the program's own error, which is how the row functions report damage.
// Another kind of exception is not caught and fails the test, so a std::out_of_range cannot pass
// for a fault that was noticed.
bool damages(const std::function<void()>& run) {
    try {
        run();
    } catch (const EZeltoError&) {
        return true;
    }
    return false;
}

TEST(JetRows, CracksTheMakersRowsByTheirDefinition) {
    const TDictionary& d = dictionary();
    // The three rows must share one data page, since this test and the ones below take front() as
    // the page that holds them.
    ASSERT_EQ(d.dataPages().size(), 1u);
    const TPage& page = d.page(d.dataPages().front());
    const int pageCount = int(d.pages.size());
    struct TExpected {
        QString headword;
        std::uint32_t memoFlags;
    };
    const TExpected rows[] = {{QStringLiteral("ağaç"), kMemoInline},
                              {QStringLiteral("elma"), kMemoSingleRow},
                              {QStringLiteral("şeftali"), kMemoChain}};
    ASSERT_EQ(le16(page.data() + DataPage::kRowCountOffset), std::size(rows));
    // The caller sizes the vector, one place for each column in the definition's order: 0 the key,
    // 1 the headword, 2 the meaning.
    std::vector<TPlace> places(3);
    for (unsigned row = 0; row < std::size(rows); ++row) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(JetRows::crackJet4Row(d.shape, page.data(), kPageSize, row, places));
        EXPECT_EQ(JetRows::intValue(kLongColumn, places[0], page.data(), kPageSize), int(row + 1));
        EXPECT_EQ(textAt(page, places[1]), rows[row].headword);
        // The field is checked before its header is read. A throw here is not caught, so it fails
        // the test.
        JetRows::checkMemoField(places[2], page.data(), kPageSize, pageCount);
        const auto memo = JetRows::memoHeader(page.data() + places[2].start);
        EXPECT_EQ(memo.flags, rows[row].memoFlags);
        if (memo.flags == kMemoInline) {
            // An inline text starts right after the header and is as long as the header states.
            EXPECT_EQ(textAt(page, {places[2].start + kMemoHeaderSize, int(memo.length)}),
                      QStringLiteral("tree"));
        }
    }
}

// The chain of the long meaning read piece by piece, as the reader follows it.
TEST(JetRows, FollowsTheMakersMemoChainToItsStatedLength) {
    const TDictionary& d = dictionary();
    const TPage& page = d.page(d.dataPages().front());
    std::vector<TPlace> places(3);
    ASSERT_TRUE(JetRows::crackJet4Row(d.shape, page.data(), kPageSize, 2, places));
    const auto memo = JetRows::memoHeader(page.data() + places[2].start);
    std::vector<unsigned char> text;
    // A pointer keeps the row in its low 8 bits and the page above them: 0x501 is row 1 of page 5.
    // A piece begins with the 4-byte pointer to the next one, and a pointer of 0 ends the chain.
    for (std::uint32_t pointer = memo.pointer; pointer != 0;) {
        JetRows::checkPointedPage(pointer, std::int64_t(d.pages.size()));
        const TPage& lval = d.page(pointer >> 8);
        const JetRows::TRowSpan span =
            JetRows::rowSpan(lval.data(), kPageSize, DataPage::kRowCountOffset, pointer & 0xFF);
        const std::size_t size = span.end - span.start;
        // The check gets the size with the 4 pointer bytes still in it and the length gathered so
        // far, and it comes before the copy. A chain that runs past its stated length is therefore
        // stopped before its bytes are added.
        JetRows::checkChainPiece(memo, size, text.size());
        text.insert(text.end(), lval.begin() + span.start + 4, lval.begin() + span.end);
        pointer = le32(lval.data() + span.start);
    }
    ASSERT_EQ(text.size(), memo.length);
    std::u16string units(text.size(), u'\0');
    units.resize(JetRows::decodeJet4Text(text.data(), int(text.size()), units.data()));
    EXPECT_EQ(QString::fromStdU16String(units), kLongMeaning);
    // A piece of 4 bytes is all pointer and brings no text, so a chain of such pieces would never
    // get nearer its end. In the next line a piece of length + 5 bytes carries length + 1 bytes of
    // text, one more than the header states.
    EXPECT_TRUE(damages([&] { JetRows::checkChainPiece(memo, 4, 0); }));
    EXPECT_TRUE(damages([&] { JetRows::checkChainPiece(memo, memo.length + 5, 0); }));
}

// Writes the low byte first, the order le16 reads. The shift binds tighter than the mask, so the
// second byte is (value >> 8) & 0xFF.
void put16(TPage& page, std::size_t at, std::uint32_t value) {
    page[at] = value & 0xFF;
    page[at + 1] = value >> 8 & 0xFF;
}

// Where row `row` of the page starts.
std::uint32_t rowStart(const TPage& page, unsigned row) {
    // The offset entry carries flags, such as the deleted mark, in bits above the offset itself;
    // the mask takes them off.
    return le16(page.data() + DataPage::kRowOffsetsOffset + 2 * row) & kRowOffsetMask;
}
// Rows are stacked downward from the end of the page. Row 0 ends at the page's end, and a later
// row ends where the one before it starts.
std::uint32_t rowEnd(const TPage& page, unsigned row) {
    return row == 0 ? kPageSize : rowStart(page, row - 1);
}

TEST(JetRows, TakesEveryFaultOfARowAsDamage) {
    constexpr std::size_t kRowOffsets = DataPage::kRowOffsetsOffset;
    struct TCase {
        const char* fault;
        unsigned row;
        std::function<void(TPage&)> apply;
    };
    // A row ends in a trailer that the cases address backward from its end: null mask at -1,
    // variable count at -3, first variable offset at -5, second at -7, end of data at -9. The
    // fixed data ends at 6, two bytes of column count and a 4-byte key. A second offset of 5
    // therefore falls below the first, and a first offset of 3 lies inside the key.
    const TCase cases[] = {
        {"row past the row count", 3, [](TPage&) {}},
        {"row count past the page", 0,
         [](TPage& p) { put16(p, DataPage::kRowCountOffset, kPageSize); }},
        {"row start in the offset table", 0, [](TPage& p) { put16(p, kRowOffsets, 16); }},
        {"row start past its end", 1, [](TPage& p) { put16(p, kRowOffsets + 2, rowEnd(p, 1)); }},
        {"row over the row before", 1, [](TPage& p) { put16(p, kRowOffsets, rowStart(p, 1) - 1); }},
        {"column count past the limit", 0, [](TPage& p) { put16(p, rowStart(p, 0), 4); }},
        {"column count of 0 with variables", 0, [](TPage& p) { put16(p, rowStart(p, 0), 0); }},
        {"variable count past the definition's", 0,
         [](TPage& p) { put16(p, rowEnd(p, 0) - 3, 3); }},
        {"variable count below the definition's", 0,
         [](TPage& p) { put16(p, rowEnd(p, 0) - 3, 1); }},
        {"end of data past the row", 0,
         [](TPage& p) { put16(p, rowEnd(p, 0) - 9, rowEnd(p, 0) - rowStart(p, 0)); }},
        {"variable offsets falling", 0, [](TPage& p) { put16(p, rowEnd(p, 0) - 7, 5); }},
        {"variable data over the fixed data", 0, [](TPage& p) { put16(p, rowEnd(p, 0) - 5, 3); }},
        // The null mask, one byte at the row's end: OTO_NUM, KELIME, ANLAMI from its low bit.
        {"the key's null bit cleared", 0, [](TPage& p) { p[rowEnd(p, 0) - 1] &= ~1; }},
        {"the headword's null bit cleared", 0, [](TPage& p) { p[rowEnd(p, 0) - 1] &= ~2; }},
        {"the meaning's null bit cleared", 1, [](TPage& p) { p[rowEnd(p, 1) - 1] &= ~4; }},
    };
    const TDictionary& d = dictionary();
    const TPage sound = d.page(d.dataPages().front());
    std::vector<TPlace> places(3);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fault);
        // A fresh copy for each case keeps the faults from adding up.
        TPage page = sound;
        c.apply(page);
        // Either of the two calls may be the one that throws. A crackJet4Row that merely returned
        // false would not count, as that is its answer for a deleted row.
        EXPECT_TRUE(damages([&] {
            JetRows::rowSpan(page.data(), kPageSize, DataPage::kRowCountOffset, c.row);
            JetRows::crackJet4Row(d.shape, page.data(), kPageSize, c.row, places);
        }));
    }
    // Here the page is sound and the definition is what changes: the headword's column now allows
    // fewer bytes than the row holds.
    TRowShape shortText = d.shape;
    shortText.columns[1].size = 4;  // "ağaç" takes 8 bytes
    EXPECT_TRUE(
        damages([&] { JetRows::crackJet4Row(shortText, sound.data(), kPageSize, 0, places); }));
    // A deleted row is no damage. crackJet4Row returns false without throwing, and rowSpan still
    // gives the span, marked as deleted.
    TPage deleted = sound;
    put16(deleted, kRowOffsets + 2, rowStart(sound, 1) | kDeletedRowFlag);
    EXPECT_FALSE(JetRows::crackJet4Row(d.shape, deleted.data(), kPageSize, 1, places));
    EXPECT_TRUE(
        JetRows::rowSpan(deleted.data(), kPageSize, DataPage::kRowCountOffset, 1).deleted());
}

TEST(JetRows, TakesADefinitionAtOddsWithItselfAsDamage) {
    const std::vector<TColumn> sound = dictionary().shape.columns;
    struct TCase {
        const char* fault;
        std::function<void(std::vector<TColumn>&, unsigned&, std::uint32_t&)> apply;
    };
    // The sound definition has three columns numbered 0 to 2 under a limit of 3, two of them
    // variable with the indexes 0 and 1. So number 3 and variable index 2 are each the first value
    // out of range, and a stated count of 3 variables is one more than the columns have.
    const TCase cases[] = {
        {"no column", [](auto& c, auto&, auto&) { c.clear(); }},
        {"more columns than the limit", [](auto&, auto&, auto& limit) { limit = 2; }},
        {"a number past the limit", [](auto& c, auto&, auto&) { c[1].number = 3; }},
        {"a number twice", [](auto& c, auto&, auto&) { c[1].number = 0; }},
        {"a long of 2 bytes", [](auto& c, auto&, auto&) { c[0].size = 2; }},
        {"a variable index twice", [](auto& c, auto&, auto&) { c[2].variableIndex = 0; }},
        {"a variable index past the count", [](auto& c, auto&, auto&) { c[2].variableIndex = 2; }},
        {"more variables stated", [](auto&, auto& variables, auto&) { variables = 3; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<TColumn> columns = sound;
        unsigned variables = 2;
        std::uint32_t limit = 3;
        c.apply(columns, variables, limit);
        EXPECT_TRUE(damages([&] { JetRows::checkColumns(columns, variables, limit); }));
    }
    const TRowShape shape = JetRows::checkColumns(sound, 2, 3);
    EXPECT_TRUE(shape.complete);
    // Two bytes of column count, then the 4 bytes of the key.
    EXPECT_EQ(shape.fixedEnd, 2u + 4u);
    // Three columns under a limit of 4 leave one number without a column. That is accepted, but
    // the shape is not complete.
    EXPECT_FALSE(JetRows::checkColumns(sound, 2, 4).complete);
}

TEST(JetRows, TakesAMemoHeaderAtOddsWithItsFieldAsDamage) {
    const TDictionary& d = dictionary();
    const TPage sound = d.page(d.dataPages().front());
    std::vector<TPlace> places(3);
    ASSERT_TRUE(JetRows::crackJet4Row(d.shape, sound.data(), kPageSize, 0, places));
    const TPlace inlineMemo = places[2];
    ASSERT_TRUE(JetRows::crackJet4Row(d.shape, sound.data(), kPageSize, 1, places));
    const TPlace rowMemo = places[2];
    const std::int64_t pageCount = std::int64_t(d.pages.size());
    struct TCase {
        const char* fault;
        // The place is part of the case because the last two cases leave the page as it is and
        // spoil the place instead.
        TPlace place;
        std::function<void(TPage&)> apply;
    };
    // The header holds the length in its first bytes, the flags in byte 3 and the pointer from
    // byte 4, row first and page after it. Writing 16 bits at byte 5 therefore changes the page
    // number and leaves the row alone; 0x7FFF is page 32767, far past the end of this small file.
    const TCase cases[] = {
        {"inline length too long", inlineMemo,
         [&](TPage& p) { p[std::size_t(inlineMemo.start)] += 1; }},
        {"unknown flags", rowMemo, [&](TPage& p) { p[std::size_t(rowMemo.start) + 3] = 0x20; }},
        {"pointer to page 0", rowMemo,
         [&](TPage& p) { put16(p, std::size_t(rowMemo.start) + 5, 0); }},
        {"pointer past the file", rowMemo,
         [&](TPage& p) { put16(p, std::size_t(rowMemo.start) + 5, 0x7FFF); }},
        {"field shorter than a header", {inlineMemo.start, kMemoHeaderSize - 1}, [](TPage&) {}},
        {"field past the page", {kPageSize - 4, kMemoHeaderSize}, [](TPage&) {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fault);
        TPage page = sound;
        c.apply(page);
        EXPECT_TRUE(
            damages([&] { JetRows::checkMemoField(c.place, page.data(), kPageSize, pageCount); }));
    }
    // An empty place, with length 0, stands for a row without a meaning and passes.
    EXPECT_FALSE(damages([&] { JetRows::checkMemoField({}, sound.data(), kPageSize, pageCount); }));
}

TEST(JetRows, TakesALongValueRowNamedTwiceAsDamage) {
    // Six pages, numbered 0 to 5. The pointers 0x501, 0x502 and 0x5FF name different rows of page
    // 5, the last page, and may all be claimed in any order. Claiming 0x501 again would give one
    // row two owners.
    JetRows::TLongValueOwners owners(6);
    for (const std::uint32_t pointer : {0x501u, 0x300u, 0x502u, 0x5FFu, 0x100u})
        EXPECT_FALSE(damages([&] { owners.claim(pointer); })) << pointer;
    EXPECT_TRUE(damages([&] { owners.claim(0x501); }));
}

TEST(JetRows, DecodesPlainAndCompressedText) {
    struct TCase {
        std::vector<unsigned char> bytes;
        std::u16string text;
    };
    // Text that starts with FF FE is compressed, one byte for a unit, and a 00 byte switches
    // between one and two bytes. In the third case 'a' is followed by a switch, 5F 01 gives
    // U+015F, and another switch comes before 'b': 8 bytes for 3 units. The mark alone and no
    // bytes at all both give the empty text.
    const TCase cases[] = {
        {{0x1F, 0x01, 'a', 0x00}, u"ğa"},                          // UTF-16LE
        {{0xFF, 0xFE, 'e', 'l', 'm', 'a'}, u"elma"},               // compressed
        {{0xFF, 0xFE, 'a', 0x00, 0x5F, 0x01, 0x00, 'b'}, u"aşb"},  // switched to two bytes, back
        {{0x3D, 0xD8, 0x42, 0xDE}, u"\U0001F642"},                 // a surrogate pair
        {{0xFF, 0xFE}, u""},
        {{}, u""},
    };
    for (const TCase& c : cases) {
        std::u16string units(c.bytes.size(), u'\0');
        units.resize(JetRows::decodeJet4Text(c.bytes.data(), int(c.bytes.size()), units.data()));
        EXPECT_EQ(units, c.text);
    }
}

TEST(JetRows, TakesTextNoWriterWritesAsDamage) {
    // A surrogate must find its other half across a switch as well. In the case before a
    // compressed byte, 3D D8 gives U+D83D, then 00 switches back and 'a' follows where a low
    // surrogate is needed.
    const std::pair<const char*, std::vector<unsigned char>> cases[] = {
        {"half a unit at the end", {'a', 0x00, 'b'}},
        {"half a unit after a switch", {0xFF, 0xFE, 'a', 0x00, 0x5F}},
        {"a switch at the end", {0xFF, 0xFE, 'a', 'b', 0x00}},
        {"a lone high surrogate", {0x3D, 0xD8, 'a', 0x00}},
        {"a high surrogate at the end", {'a', 0x00, 0x3D, 0xD8}},
        {"a lone low surrogate", {0x42, 0xDE}},
        {"a high surrogate before a compressed byte", {0xFF, 0xFE, 0x00, 0x3D, 0xD8, 0x00, 'a'}},
        {"U+FFFF", {'a', 0x00, 0xFF, 0xFF}},
        {"U+FFFF after a switch", {0xFF, 0xFE, 0x00, 0xFF, 0xFF}},
    };
    for (const auto& [fault, bytes] : cases) {
        SCOPED_TRACE(fault);
        // The buffer has its full size here too, as units may be written before the fault is met.
        std::u16string units(bytes.size(), u'\0');
        EXPECT_TRUE(damages(
            [&] { JetRows::decodeJet4Text(bytes.data(), int(bytes.size()), units.data()); }));
    }
}

constexpr int kJet3PageSize = 2048;

// A Jet 3 data page holding the one row, at its end.
TPage jet3PageWith(const std::vector<unsigned char>& row) {
    TPage page(kJet3PageSize);
    page[0] = kDataPage;
    // The page starts out zeroed. The row count is 1, and the first offset entry comes right after
    // it: a row of 11 bytes starts at 2048 - 11 = 2037.
    put16(page, std::size_t(kJet3Layout.rowCountOffset), 1);
    put16(page, std::size_t(kJet3Layout.rowCountOffset) + 2, kJet3PageSize - row.size());
    std::copy(row.begin(), row.end(), page.end() - std::ptrdiff_t(row.size()));
    return page;
}

// One byte of a row set to a value.
struct TByteFault {
    const char* fault;
    // Counted from the row's start in the first test that uses it and from the row's end in the
    // second.
    std::size_t at;
    unsigned char value;
};

// A Jet 3 page with one row: a long and a text "ab". One byte each for the column count, the
// variable offsets (the end of data first from the end), the variable count; then the mask.
TEST(JetRows, ChecksAJet3RowBeforeLibmdbCracksIt) {
    // By index: 0 is the column count, 1 to 4 the key, 5 and 6 the text, 7 the end of data, 8 the
    // text's offset, 9 the variable count and 10 the null mask with both bits set.
    const std::vector<unsigned char> row = {2, 1, 0, 0, 0, 'a', 'b', 7, 5, 1, 0x03};
    const TRowShape shape = JetRows::checkColumns(
        {{kLongColumn, 4, true, 0, 0, 0}, {kTextColumn, 50, false, 1, 0, 0}}, 1, 2);
    const TPage sound = jet3PageWith(row);
    const JetRows::TRowSpan span = JetRows::checkJet3Row(shape, sound.data(), kJet3PageSize, 0);
    EXPECT_EQ(span.start, kJet3PageSize - 11u);
    EXPECT_EQ(span.end, std::uint32_t(kJet3PageSize));
    const int a = int(span.start) + 5;
    // The text at 5 with 2 bytes ends at 7, exactly the end of data. With 7 bytes it would end at
    // 12, past the 11 bytes of the row. The key's place is left empty, which this check accepts.
    const std::vector<TPlace> inside = {{}, {a, 2}};
    const std::vector<TPlace> past = {{}, {a, 7}};
    EXPECT_FALSE(damages([&] { JetRows::checkJet3Places(shape, sound.data(), span, inside); }));
    EXPECT_TRUE(damages([&] { JetRows::checkJet3Places(shape, sound.data(), span, past); }));

    // The limit is 2 columns and the definition has 1 variable. The text must start at 5, after
    // one byte of count and 4 of key, and the data must end at 7, where the trailer begins.
    const TByteFault cases[] = {
        {"column count past the limit", 0, 3},
        {"variable count past the definition's", 9, 2},
        {"first offset not at the fixed data's end", 8, 4},
        {"end of data past the row", 7, 8},
    };
    for (const TByteFault& c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<unsigned char> bytes = row;
        bytes[c.at] = c.value;
        const TPage page = jet3PageWith(bytes);
        EXPECT_TRUE(damages([&] { JetRows::checkJet3Row(shape, page.data(), kJet3PageSize, 0); }));
    }
}

// A Jet 3 row of 311 bytes: a long, a text of 200 bytes and one of 100. Its second text ends
// past 256, so the end of data (305) is stored as 49 with a jump table entry naming it (2).
TEST(JetRows, ChecksTheJumpTableOfALongJet3Row) {
    // One byte of column count, 4 of key, 200 and 100 of text and 6 of trailer make 311.
    constexpr std::size_t kLength = 311;
    std::vector<unsigned char> row(kLength, 'a');
    row[0] = 3;
    std::fill(row.begin() + 1, row.begin() + 5, 0);
    std::fill(row.begin() + 205, row.begin() + 305, 'b');
    // In order: end of data, second offset, first offset, jump, variable count, null mask. Offsets
    // are numbered from the first text, so jump 2 names the end of data, which becomes 49 + 256 =
    // 305 = 205 + 100.
    const std::vector<unsigned char> trailer = {49, 205, 5, 2, 2, 0x07};
    std::copy(trailer.begin(), trailer.end(), row.end() - 6);
    const TRowShape shape = JetRows::checkColumns({{kLongColumn, 4, true, 0, 0, 0},
                                                   {kTextColumn, 255, false, 1, 0, 0},
                                                   {kTextColumn, 255, false, 2, 0, 1}},
                                                  2, 3);
    const int start = kJet3PageSize - int(kLength);
    // As libmdb places the values of the sound row.
    const std::vector<TPlace> places = {{start + 1, 4}, {start + 5, 200}, {start + 205, 100}};
    // Runs both checks as one, so a case passes whether the row itself or the comparison with the
    // given places shows the fault.
    const auto check = [&](const TPage& page, const std::vector<TPlace>& found) {
        const JetRows::TRowSpan span = JetRows::checkJet3Row(shape, page.data(), kJet3PageSize, 0);
        JetRows::checkJet3Places(shape, page.data(), span, found);
    };
    const TPage sound = jet3PageWith(row);
    EXPECT_FALSE(damages([&] { check(sound, places); }));

    // With jump 1 the second offset would already count 256 more, 205 + 256 = 461, past the row's
    // 311 bytes. With jump 3 nothing gains 256, and the end of data stays at 49, below the second
    // offset.
    const TByteFault cases[] = {
        // at: from the row's end
        {"the jump at the first offset", 3, 0},
        {"the jump at the second offset", 3, 1},
        {"a jump no offset takes", 3, 3},
        {"the first offset one back", 4, 4},
        {"the first offset one on", 4, 6},
        {"the second offset past the end of data", 5, 0xFF},
        {"the end of data before the second offset", 6, 0},
        {"the first text's null bit cleared", 1, 0x05},
        {"the second text's null bit cleared", 1, 0x03},
        {"the key's null bit cleared", 1, 0x06},
    };
    for (const TByteFault& c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<unsigned char> bytes = row;
        bytes[kLength - c.at] = c.value;
        // The row is built with a key of 0. This case also makes it 1, so that the cleared bit
        // stands against a value that is not zero.
        if (std::string_view(c.fault) == "the key's null bit cleared") bytes[1] = 1;
        EXPECT_TRUE(damages([&] { check(jet3PageWith(bytes), places); }));
    }
    // libmdb's places must be the ones the offsets give.
    std::vector<TPlace> moved = places;
    moved[2].start += 1;
    EXPECT_TRUE(damages([&] { check(sound, moved); }));
}

}  // namespace
