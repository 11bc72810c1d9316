#include "data/jetrows.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/error.h"
#include "data/jetformat.h"

namespace JetRows {

using JetFormat::kBooleanColumn;

void damaged() { throw EZeltoError(QStringLiteral("The database file is damaged")); }

namespace {

// The length every column of a type has; 0 where it varies or is not known.
int typeLength(int type) {
    switch (type) {
        case JetFormat::kByteColumn:
            return 1;
        case JetFormat::kIntegerColumn:
            return 2;
        case JetFormat::kLongColumn:
        case JetFormat::kFloatColumn:
            return 4;
        case JetFormat::kMoneyColumn:
        case JetFormat::kDoubleColumn:
        case JetFormat::kDateTimeColumn:
            return 8;
        case JetFormat::kReplicationIdColumn:
            return 16;
        default:
            return 0;
    }
}

// A row with every column of a table that never lost one, the usual row: checked against the
// definition as a whole rather than column by column.
bool isWholeRow(const TRowShape& shape, std::uint32_t columns) {
    return columns == shape.columns.size() && shape.complete;
}

// A value the null mask calls absent has no bytes of its own: a fixed column's are zero.
void checkNullBytes(const unsigned char* bytes, std::uint32_t size) {
    for (std::uint32_t i = 0; i < size; ++i)
        if (bytes[i] != 0) damaged();
}

// A text column's values fit its declared length (in bytes); a memo's header read as text
// does not fit a length of 0.
void checkTextSize(const TColumn& column, std::uint32_t size) {
    if (column.type == JetFormat::kTextColumn && size > std::uint32_t(column.size)) damaged();
}

// A Jet 4 row as its count and its end give it.
struct TJet4Row {
    std::uint32_t start;  // on the page
    std::uint32_t columns;
    std::uint32_t maskBytes;
    const unsigned char* nullMask;
    std::uint32_t variables;
    const unsigned char* offsets;  // offset i at offsets - 2 * i, then the end of data
    std::uint32_t fixedEnd;        // from the row's start
    bool whole;
};

// The row's counts and trailer: each within the row, the counts within the definition's.
TJet4Row readJet4Row(const TRowShape& shape, const unsigned char* page, TRowSpan span) {
    const std::uint32_t length = span.end - span.start;
    // Too short for its column count is too short for anything.
    if (length < 2) damaged();
    const std::uint32_t columns = le16(page + span.start);
    const std::uint32_t maskBytes = (columns + 7) / 8;
    const bool hasVariables = shape.variableColumns > 0;
    std::uint32_t trailer = maskBytes + (hasVariables ? 2 : 0);
    if (columns > shape.columnLimit || 2 + trailer > length) damaged();
    const unsigned char* nullMask = page + span.end - maskBytes;
    const std::uint32_t variables = hasVariables ? le16(nullMask - 2) : 0;
    if (variables > columns) damaged();
    const unsigned char* offsets = nullMask - 4;
    std::uint32_t fixedEnd = length - trailer;
    if (hasVariables) {
        trailer += 2 * (variables + 1);
        if (2 + trailer > length || le16(offsets - 2 * variables) > length - trailer) damaged();
        fixedEnd = le16(offsets);
    }
    return {span.start, columns, maskBytes, nullMask,
            variables,  offsets, fixedEnd,  isWholeRow(shape, columns)};
}

// A whole row's counts are the definition's, and its variable data starts where the
// definition's fixed data ends.
void checkWholeJet4Row(const TRowShape& shape, const TJet4Row& row) {
    const bool hasVariables = shape.variableColumns > 0;
    if (row.variables != shape.variableColumns ||
        (hasVariables ? row.fixedEnd != shape.fixedEnd : row.fixedEnd < shape.fixedEnd))
        damaged();
}

// Any other row's variable offsets must rise; in a whole row each column's pair is checked
// as its value is placed, as together they cover every offset.
void checkRisingOffsets(const TJet4Row& row) {
    std::uint32_t previous = 2;
    for (std::uint32_t i = 0; i <= row.variables; ++i) {
        const std::uint32_t offset = le16(row.offsets - 2 * i);
        if (offset < previous) damaged();
        previous = offset;
    }
}

// What placing a row's columns found, for the checks of a row that is not whole.
struct TColumnTally {
    std::uint32_t fixedFound = 0;
    std::uint32_t fixedUsed = 2;  // the end of the fixed values placed
    // A row holds every column numbered below its column count, deleted ones of either kind
    // among them: at least the definition's fixed and variable columns numbered so.
    std::uint32_t fixedBelow = 0;
    std::uint32_t variablesBelow = 0;
};

// Where one column's value lies in the row: a fixed column at its offset while the row holds
// fixed columns, a variable one between its offset and the next.
TPlace placeJet4Column(const TColumn& column, const unsigned char* page, const TJet4Row& row,
                       TColumnTally& tally) {
    if (!row.whole && std::uint32_t(column.number) < row.columns)
        ++(column.fixed ? tally.fixedBelow : tally.variablesBelow);
    const unsigned byte = unsigned(column.number) / 8;
    bool present = byte < row.maskBytes && (row.nullMask[byte] >> (column.number % 8) & 1);
    std::uint32_t at = 0;
    std::uint32_t size = 0;
    if (column.fixed && tally.fixedFound < row.columns - row.variables) {
        ++tally.fixedFound;
        // A yes/no value lives in the null mask alone.
        if (column.type != kBooleanColumn) {
            at = 2 + std::uint32_t(column.fixedOffset);
            size = std::uint32_t(column.size);
            if (!row.whole && at + size > row.fixedEnd) damaged();
            tally.fixedUsed = std::max(tally.fixedUsed, at + size);
            if (!present) checkNullBytes(page + row.start + at, size);
        }
    } else if (!column.fixed && column.variableIndex < row.variables) {
        at = le16(row.offsets - 2 * column.variableIndex);
        const std::uint32_t next = le16(row.offsets - 2 * (column.variableIndex + 1));
        if (next < at) damaged();
        size = next - at;
        if (!present && size != 0) damaged();
    } else {
        present = false;
    }
    if (column.type == kBooleanColumn) return {0, !present};
    if (!present || size == 0) return {};
    checkTextSize(column, size);
    return {int(row.start + at), int(size)};
}

// A row that is not whole holds at least the columns its count covers, and its variable data
// follows the fixed data, unless a deleted column left a gap.
void checkPartialJet4Row(const TRowShape& shape, const TJet4Row& row, const TColumnTally& tally) {
    if (row.columns - row.variables < tally.fixedBelow || row.variables < tally.variablesBelow)
        damaged();
    if (shape.variableColumns > 0 && shape.complete && tally.fixedUsed != row.fixedEnd) damaged();
}

// A Jet 3 row's variable offsets as libmdb reads them, one byte each before the
// variable-column count at `count` (offset 0 first, the end of data last); in a row of 256
// bytes or more a jump table lies between the count and the offsets, naming for each 256
// bytes the first offset past them. They must rise from the end of the fixed data (in a
// whole row, start right there) to the end of data inside the row, and every jump the row
// states must be taken.
std::vector<std::uint32_t> jet3Offsets(const TRowShape& shape, const unsigned char* page,
                                       TRowSpan span, std::uint32_t maskBytes,
                                       std::uint32_t variables, bool whole) {
    const std::uint32_t length = span.end - span.start;
    const unsigned char* count = page + span.end - maskBytes - 1;
    const std::uint32_t tableJumps = (length - 1) / 256;
    const std::uint32_t trailer = maskBytes + 1 + tableJumps + variables + 1;
    if (1 + trailer > length) damaged();
    const unsigned char* first = count - 1 - tableJumps;
    // libmdb passes over a last jump that lies beyond the offsets themselves.
    std::uint32_t jumps = tableJumps;
    if (std::uint32_t(first - variables - (page + span.start)) / 256 < jumps) --jumps;
    std::vector<std::uint32_t> offsets(variables + 1);
    std::uint32_t used = 0;
    std::uint32_t previous = whole ? shape.fixedEnd - 1 : 1;  // its count takes one byte
    for (std::uint32_t i = 0; i <= variables; ++i) {
        while (used < jumps && *(count - 1 - used) == i) ++used;
        offsets[i] = *(first - i) + 256 * used;
        if (offsets[i] < previous || (whole && i == 0 && offsets[i] != previous)) damaged();
        previous = offsets[i];
    }
    if (used != jumps || previous > length - trailer) damaged();
    return offsets;
}

// A Jet 3 row's counts: the column count first, the variable-column count just before the
// null mask.
struct TJet3Counts {
    std::uint32_t columns;
    std::uint32_t maskBytes;
    std::uint32_t variables;
    bool whole;
};

TJet3Counts jet3Counts(const TRowShape& shape, const unsigned char* page, TRowSpan span) {
    const std::uint32_t length = span.end - span.start;
    const std::uint32_t columns = page[span.start];
    const std::uint32_t maskBytes = (columns + 7) / 8;
    const bool hasVariables = shape.variableColumns > 0;
    if (columns > shape.columnLimit || 1 + maskBytes + hasVariables > length) damaged();
    const std::uint32_t variables = hasVariables ? page[span.end - maskBytes - 1] : 0;
    const bool whole = isWholeRow(shape, columns);
    if (variables > columns || (whole && hasVariables && variables != shape.variableColumns))
        damaged();
    return {columns, maskBytes, variables, whole};
}

}  // namespace

TRowShape checkColumns(std::vector<TColumn> columns, unsigned statedVariableColumns,
                       std::uint32_t columnLimit) {
    if (columns.empty() || columns.size() > columnLimit) damaged();
    TRowShape shape;
    shape.columnLimit = columnLimit;
    shape.complete = columns.size() == columnLimit;
    std::vector<bool> numberTaken(columnLimit);
    std::vector<bool> variableTaken(statedVariableColumns);
    unsigned variables = 0;
    for (const TColumn& column : columns) {
        if (column.number < 0 || std::uint32_t(column.number) >= columnLimit ||
            numberTaken[column.number])
            damaged();
        numberTaken[column.number] = true;
        const int length = typeLength(column.type);
        if (length != 0 && column.size != length) damaged();
        if (column.fixed) {
            if (column.type != kBooleanColumn)
                shape.fixedEnd = std::max(shape.fixedEnd, 2 + std::uint32_t(column.fixedOffset) +
                                                              std::uint32_t(column.size));
            continue;
        }
        if (column.variableIndex >= statedVariableColumns || variableTaken[column.variableIndex])
            damaged();
        variableTaken[column.variableIndex] = true;
        ++variables;
    }
    if (variables != statedVariableColumns) damaged();
    shape.variableColumns = variables;
    shape.columns = std::move(columns);
    return shape;
}

TRowSpan rowSpan(const unsigned char* page, int pageSize, unsigned rowCountOffset, unsigned row) {
    const std::uint32_t size = std::uint32_t(pageSize);
    const std::uint32_t rows = le16(page + rowCountOffset);
    const std::uint32_t offsetTableEnd = rowCountOffset + 2 + 2 * rows;
    if (row >= rows || offsetTableEnd > size) damaged();
    const std::uint32_t entry = le16(page + rowCountOffset + 2 + 2 * row);
    const std::uint32_t start = entry & JetFormat::kRowOffsetMask;
    const std::uint32_t end =
        row == 0 ? size : le16(page + rowCountOffset + 2 * row) & JetFormat::kRowOffsetMask;
    // A deleted row may have given up all its bytes.
    const bool deleted = entry & JetFormat::kDeletedRowFlag;
    if (start < offsetTableEnd || end > size || (deleted ? start > end : start >= end)) damaged();
    return deleted ? TRowSpan{0, 0} : TRowSpan{start, end};
}

bool crackJet4Row(const TRowShape& shape, const unsigned char* page, int pageSize, unsigned row,
                  std::span<TPlace> places) {
    const TRowSpan span = rowSpan(page, pageSize, JetFormat::DataPage::kRowCountOffset, row);
    if (span.deleted()) return false;
    const TJet4Row cracked = readJet4Row(shape, page, span);
    if (cracked.whole)
        checkWholeJet4Row(shape, cracked);
    else if (shape.variableColumns > 0)
        checkRisingOffsets(cracked);
    TColumnTally tally;
    for (std::size_t i = 0; i < shape.columns.size(); ++i)
        places[i] = placeJet4Column(shape.columns[i], page, cracked, tally);
    if (!cracked.whole) checkPartialJet4Row(shape, cracked, tally);
    return true;
}

TRowSpan checkJet3Row(const TRowShape& shape, const unsigned char* page, int pageSize,
                      unsigned row) {
    const TRowSpan span = rowSpan(page, pageSize, JetFormat::kJet3Layout.rowCountOffset, row);
    if (span.deleted()) return span;
    const TJet3Counts counts = jet3Counts(shape, page, span);
    if (shape.variableColumns > 0)
        jet3Offsets(shape, page, span, counts.maskBytes, counts.variables, counts.whole);
    return span;
}

void checkJet3Places(const TRowShape& shape, const unsigned char* page, TRowSpan span,
                     std::span<const TPlace> places) {
    const TJet3Counts counts = jet3Counts(shape, page, span);
    const std::vector<std::uint32_t> offsets =
        shape.variableColumns > 0
            ? jet3Offsets(shape, page, span, counts.maskBytes, counts.variables, counts.whole)
            : std::vector<std::uint32_t>();
    const unsigned char* nullMask = page + span.end - counts.maskBytes;
    for (std::size_t i = 0; i < shape.columns.size(); ++i) {
        const TColumn& column = shape.columns[i];
        const TPlace place = places[i];
        if (column.type == kBooleanColumn) continue;
        const unsigned byte = unsigned(column.number) / 8;
        const bool present = byte < counts.maskBytes && (nullMask[byte] >> (column.number % 8) & 1);
        if (column.fixed) {
            const std::uint32_t at = span.start + 1 + std::uint32_t(column.fixedOffset);
            if (!present && at + std::uint32_t(column.size) <= span.end)
                checkNullBytes(page + at, std::uint32_t(column.size));
        } else if (column.variableIndex < counts.variables) {
            // libmdb's place must be the one the checked offsets give.
            const std::uint32_t at = offsets[column.variableIndex];
            const std::uint32_t size = offsets[column.variableIndex + 1] - at;
            if (!present && size != 0) damaged();
            const bool value = present && size != 0;
            if (place.length != (value ? int(size) : 0) ||
                (value && place.start != int(span.start + at)))
                damaged();
        }
        if (place.length == 0) continue;
        if (place.start < int(span.start) || place.length < 0 ||
            place.start + place.length > int(span.end))
            damaged();
        checkTextSize(column, std::uint32_t(place.length));
    }
}

std::int32_t intValue(int type, TPlace place, const unsigned char* page, int pageSize) {
    if (place.length == 0) return 0;
    const int width = type == JetFormat::kByteColumn      ? 1
                      : type == JetFormat::kIntegerColumn ? 2
                      : type == JetFormat::kLongColumn    ? 4
                                                          : 0;
    if (width == 0 || place.start < 0 || place.length < width || place.start + width > pageSize)
        damaged();
    const unsigned char* p = page + place.start;
    return width == 1 ? p[0] : width == 2 ? std::int16_t(p[0] | p[1] << 8) : std::int32_t(le32(p));
}

std::uint32_t checkMemoField(TPlace place, const unsigned char* page, int pageSize,
                             std::int64_t pageCount) {
    constexpr int kHeaderSize = JetFormat::kMemoHeaderSize;
    if (place.length == 0) return 0;
    if (place.start < 0 || place.length < kHeaderSize || place.start + place.length > pageSize)
        damaged();
    const TMemoHeader memo = memoHeader(page + place.start);
    if (memo.flags == JetFormat::kMemoInline) {
        if (memo.length != std::uint32_t(place.length - kHeaderSize)) damaged();
        return 0;
    }
    if ((memo.flags != JetFormat::kMemoSingleRow && memo.flags != JetFormat::kMemoChain) ||
        place.length != kHeaderSize)
        damaged();
    checkPointedPage(memo.pointer, pageCount);
    return memo.pointer;
}

TLongValueOwners::TLongValueOwners(std::int64_t pageCount)
    : claimed_(std::size_t(pageCount) * JetFormat::kRowsPerPageLimit / 64 + 1) {}

void checkChainPiece(const TMemoHeader& memo, std::size_t size, std::size_t read) {
    if (memo.flags != JetFormat::kMemoChain || size <= 4 || read + (size - 4) > memo.length)
        damaged();
}

namespace {

// Surrogates only in pairs, and U+FFFF is no character.
void checkUnits(const char16_t* units, int n) {
    for (int k = 0; k < n; ++k) {
        const char16_t unit = units[k];
        if (unit < 0xD800) continue;
        if (unit == 0xFFFF || (unit >= 0xDC00 && unit <= 0xDFFF)) damaged();
        if (unit <= 0xDBFF) {
            if (k + 1 == n || units[k + 1] < 0xDC00 || units[k + 1] > 0xDFFF) damaged();
            ++k;
        }
    }
}

}  // namespace

int decodeJet4Text(const unsigned char* bytes, int length, char16_t* units) {
    bool special = false;  // a unit the checks must look at
    int n = 0;
    if (length < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) {
        if (length % 2 != 0) damaged();  // half a unit
        n = length / 2;
        if constexpr (std::endian::native == std::endian::little) {
            if (n > 0) std::memcpy(units, bytes, std::size_t(length));
        } else {
            for (int k = 0; k < n; ++k) units[k] = char16_t(bytes[2 * k] | bytes[2 * k + 1] << 8);
        }
        for (int k = 0; k < n; ++k) special |= units[k] >= 0xD800;
    } else {
        bool compressed = true;
        for (int i = 2; i < length;) {
            if (bytes[i] == 0) {
                if (i + 1 == length) damaged();  // a switch ends no text
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                units[n++] = bytes[i++];
            } else {
                if (i + 1 == length) damaged();  // half a unit
                const char16_t unit = char16_t(bytes[i] | bytes[i + 1] << 8);
                units[n++] = unit;
                special |= unit >= 0xD800;
                i += 2;
            }
        }
    }
    if (special) checkUnits(units, n);
    return n;
}

}  // namespace JetRows
