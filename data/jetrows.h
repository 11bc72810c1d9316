#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "data/jetformat.h"

// A table's rows as bytes, for both format versions: where a row lies on its page, where each
// column's value lies in it, the memo fields' headers and the text. It needs only the pages
// and the columns the reader took from the table's definition; nothing here reads a file.
// Every fault found is damage: EZeltoError, with the one message for a damaged file.
namespace JetRows {

[[noreturn]] void damaged();

// The format's little-endian words.
inline std::uint32_t le16(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

inline std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// A column of the definition, as rows are cracked by it. A value the null mask calls absent
// has no bytes: none between a variable column's offsets, zeros in a fixed column's place;
// a text value fits the column's declared length.
struct TColumn {
    int type = 0;  // JetFormat::ColumnType
    int size = 0;  // the stored length; a fixed column's bytes
    bool fixed = false;
    int number = 0;  // its bit in the null mask, deleted columns counted
    int fixedOffset = 0;
    unsigned variableIndex = 0;  // its place among the variable columns
};

// What every row of a table must agree with, from its definition.
struct TRowShape {
    std::vector<TColumn> columns;
    std::uint32_t columnLimit = 0;  // column numbers stay below it, deleted columns' included
    bool complete = false;          // no column was ever deleted: the limit is the column count
    std::uint32_t variableColumns = 0;
    std::uint32_t fixedEnd = 2;  // where the variable data of a row with every column begins
};

// The definition's counts must agree with its column list: rows are cracked by the stated
// number of variable columns, each column's number picks its bit of the null mask, and a
// column's length must be its type's. Returns what the table's rows must agree with.
TRowShape checkColumns(std::vector<TColumn> columns, unsigned statedVariableColumns,
                       std::uint32_t columnLimit);

// A column's value in the current row, from the page's start: the same as libmdb's
// cur_value_start and cur_value_len. A yes/no column has its null flag as the length.
struct TPlace {
    int start = 0;
    int length = 0;
};

// The value must lie on its page.
inline void checkPlaceInPage(TPlace place, int pageSize) {
    if (place.start < 0 || place.length < 0 || place.start + place.length > pageSize) damaged();
}

struct TRowSpan {
    std::uint32_t start;
    std::uint32_t end;
    bool deleted() const { return start == end; }
};

// Where a row lies on a data page; an empty span for a deleted row. Rows are packed from the end
// of the page down, each ending where the one before it starts: a row reaching into the
// page's header or offset table, past the page, or over the row before it is damage.
TRowSpan rowSpan(const unsigned char* page, int pageSize, unsigned rowCountOffset, unsigned row);

// Cracks one row of a Jet 4 data page from the format's layout, leaving each column's place
// in `places` (one a column of the shape). The row: the column count, the fixed columns, the
// variable data; from its end the null mask, the variable-column count, their offsets in
// reverse and the end of data. A row is used only when all of that agrees with the table
// definition and stays inside the row; anything else is damage. False for a deleted row.
bool crackJet4Row(const TRowShape& shape, const unsigned char* page, int pageSize, unsigned row,
                  std::span<TPlace> places);

// libmdb cracks a Jet 3 row, once it lies sound on its page and its counts agree with the
// definition (one byte each: the column count first, the variable-column count just before
// the null mask). Returns the row's span, empty for a deleted row.
TRowSpan checkJet3Row(const TRowShape& shape, const unsigned char* page, int pageSize,
                      unsigned row);
// Every value libmdb found must then be where the row's offsets put it, inside the row.
void checkJet3Places(const TRowShape& shape, const unsigned char* page, TRowSpan span,
                     std::span<const TPlace> places);

// An integer value of the current row (byte, 16 or 32 bits, as the catalog stores them); 0 when
// null.
std::int32_t intValue(int type, TPlace place, const unsigned char* page, int pageSize);

// A memo field's header: its text's length and layout (JetFormat::MemoFlag), and the row
// pointer of a text kept elsewhere.
struct TMemoHeader {
    std::uint32_t length;
    std::uint32_t flags;
    std::uint32_t pointer;
};
// Needs JetFormat::kMemoHeaderSize bytes.
inline TMemoHeader memoHeader(const unsigned char* field) {
    const std::uint32_t word = le32(field);
    return {word & JetFormat::kMemoLengthMask, word >> 24, le32(field + 4)};
}

// The memo's header in the row, checked during a scan without reading its pages, so a file
// cut short or with broken pointers fails at open, not when a meaning is shown. Returns the
// pointer to the long-value row holding its text, 0 when the text is in the row.
std::uint32_t checkMemoField(TPlace place, const unsigned char* page, int pageSize,
                             std::int64_t pageCount);

// Each long-value row belongs to one memo: two memos pointing at the same row is damage. The
// rows named so far, one bit each; claimed from any thread.
class TLongValueOwners {
public:
    explicit TLongValueOwners(std::int64_t pageCount);
    // The pointer must name a page of the file (checkMemoField).
    void claim(std::uint32_t pointer) {
        const std::uint64_t bit = std::uint64_t(1) << (pointer % 64);
        if (claimed_[pointer / 64].fetch_or(bit, std::memory_order_relaxed) & bit) damaged();
    }

private:
    std::vector<std::atomic<std::uint64_t>> claimed_;
};

// A row pointer must name a page of the file other than page 0.
inline void checkPointedPage(std::uint32_t pointer, std::int64_t pageCount) {
    if ((pointer >> 8) == 0 || (pointer >> 8) >= pageCount) damaged();
}

// One piece of a memo's chain, `size` bytes, when `read` bytes of the text are already read.
// It starts with the pointer to the next piece, must add something, and the sum must stay
// within the stated length, so a damaged chain that loops ends as damage instead of a hang.
void checkChainPiece(const TMemoHeader& memo, std::size_t size, std::size_t read);

// Jet 4 text into UTF-16 units, with room for `length` of them; returns how many it wrote.
// UTF-16LE, or after FF FE the engine's compression: single bytes standing for U+0000..U+00FF,
// a 00 byte switching to and from two-byte units. Half a unit at the end, a switch at the
// end, a surrogate without its other half and U+FFFF are damage.
int decodeJet4Text(const unsigned char* bytes, int length, char16_t* units);

}  // namespace JetRows
