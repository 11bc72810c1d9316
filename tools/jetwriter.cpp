/*
 * Writes a Jet 4 database holding one dictionary table, page by page, to a device that can seek.
 * The constructor checks the options; addEntry() then packs rows into one open data page and
 * longer meanings into long-value pages, writing pages out as they fill. allocatePage() hands out
 * rising page numbers and records the owner in dataPages_ or lvalPages_. finish() must come last:
 * it flushes the open pages, turns those lists into usage maps and writes the catalog, table
 * definitions and header, whose counts are known only then.
 */
#include "tools/jetwriter.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "data/jetformat.h"
#include "data/jetheader.h"

namespace {

using namespace JetFormat;

// Fixed page numbers; table data and long values follow from kFirstFreePage.
constexpr std::uint32_t kMapPage = 1;
constexpr std::uint32_t kCatalogDataPage = 3;
constexpr std::uint32_t kTableDefPage = 4;
// Numbers below this belong to pages that finish() fills in; allocatePage() starts counting here.
constexpr std::uint32_t kFirstFreePage = 5;

// Rows of the usage-map page: the database-wide pair, then a used/free pair per owner.
enum MapRow : std::uint8_t {
    // The values are row numbers within the map page, so finish() must add its maps in exactly
    // this order or the table definitions point at the wrong ones.
    kGlobalUsedMap,
    kGlobalFreeMap,
    kCatalogUsedMap,
    kCatalogFreeMap,
    kTableUsedMap,
    kTableFreeMap,
    kMemoUsedMap,
    kMemoFreeMap,
};

constexpr int kMaxRowsPerPage = kRowsPerPageLimit - 1;
// One bit stands for one page, hence the factor 8; the same holds for a bitmap page after its
// header.
constexpr int kInlineMapPages = (kUsageMapRowSize - kInlineMapBitsOffset) * 8;
constexpr int kBitmapPagePages = (TJetWriter::kPageSize - kBitmapPageHeader) * 8;

// Only very short meanings stay in the row: the data pages then hold little but headwords,
// which keeps reading every headword at open fast; a meaning costs one more page read.
constexpr int kMaxInlineMemoBytes = 64;
// Largest long-value row the engine writes on one page.
constexpr int kMaxLvalRowBytes = 4076;
// Four bytes of each chained row go to the pointer to the next piece, leaving 4072 bytes of text.
constexpr int kLvalChainPiece = kMaxLvalRowBytes - 4;

// The flags every column of an engine-made file carries, with or without a fixed length.
constexpr std::uint8_t kVariable = kUpdatableColumn | kAlwaysSetColumn;
constexpr std::uint8_t kFixed = kVariable | kFixedColumn;

// The flags decide where a value lives: encodeRow() and encodeTableDef() both ask fixed(), so row
// layout and definition agree.
struct TColumn {
    QString name;
    ColumnType type;
    std::uint16_t length;  // bytes; 0 for long values
    std::uint8_t flags;
    bool fixed() const { return flags & kFixedColumn; }
};

struct TTableDef {
    std::vector<TColumn> columns;
    bool system = false;
    std::uint32_t rows = 0;
    // Highest key handed out, which is 0 for a table without numbered keys.
    std::uint32_t lastAutoNumber = 0;
    std::uint32_t usedMap = 0;  // row pointers
    std::uint32_t freeMap = 0;
    struct TMemoMaps {
        std::uint16_t column;
        std::uint32_t usedMap;
        std::uint32_t freeMap;
    };
    // One pair of maps for a long-value column, whose pages are tracked apart from the table's
    // data pages.
    std::vector<TMemoMaps> memoMaps;
};

// Order matters: catalogRow in finish() lists its values in the same sequence.
const std::vector<TColumn>& catalogColumns() {
    static const std::vector<TColumn> columns = {
        {QLatin1String(Catalog::kIdColumn), kLongColumn, 4, kFixed},
        {QLatin1String(Catalog::kNameColumn), kTextColumn, 510, kVariable},
        {QLatin1String(Catalog::kTypeColumn), kIntegerColumn, 2, kFixed},
        {QLatin1String(Catalog::kFlagsColumn), kLongColumn, 4, kFixed},
        {QLatin1String(Catalog::kPropertiesColumn), kOleColumn, 0, kVariable},
    };
    return columns;
}

// addEntry() supplies values in this order, and kMeaningColumn is the position of the last one.
// The list is static because it is needed for each entry.
const std::vector<TColumn>& dictionaryColumns() {
    static const std::vector<TColumn> columns = {
        {DictionarySchema::kKeyColumn, kLongColumn, 4, kFixed | kAutoNumberColumn},
        {DictionarySchema::kHeadwordColumn, kTextColumn, 2 * TJetWriter::kMaxHeadwordLength,
         kVariable},
        {DictionarySchema::kMeaningColumn, kMemoColumn, 0, kVariable},
    };
    return columns;
}
constexpr std::uint16_t kMeaningColumn = 2;

void put16(std::uint8_t* at, std::uint16_t v) { qToLittleEndian(v, at); }
void put32(std::uint8_t* at, std::uint32_t v) { qToLittleEndian(v, at); }

void append16(QByteArray& out, std::uint16_t v) {
    std::uint8_t b[2];
    put16(b, v);
    out.append(reinterpret_cast<const char*>(b), 2);
}

void append32(QByteArray& out, std::uint32_t v) {
    std::uint8_t b[4];
    put32(b, v);
    out.append(reinterpret_cast<const char*>(b), 4);
}

// Writes two bytes per QChar, low byte first on any host; a surrogate pair takes four.
QByteArray utf16le(const QString& text) {
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    auto* at = reinterpret_cast<std::uint8_t*>(out.data());
    for (const QChar c : text) {
        put16(at, c.unicode());
        at += 2;
    }
    return out;
}

QByteArray int32Value(std::uint32_t v) {
    QByteArray out;
    append32(out, v);
    return out;
}

// A row: column count, fixed area, variable data, then from the end the presence mask, the
// variable-column count and the variable-column offsets in reverse (end-of-data first).
QByteArray encodeRow(const std::vector<TColumn>& columns,
                     const std::vector<std::optional<QByteArray>>& values) {
    // Example: key 1, headword "ab" and an inline meaning "x". Two bytes of column count and four
    // of key put the headword at 6, and the meaning at 10 with 12 header bytes and 2 of text,
    // ending at 24. The tail is then 24, 10, 6, the count 2 and presence byte 7, making 33 bytes.
    int fixedLength = 0;
    for (const auto& c : columns)
        if (c.fixed()) fixedLength += c.length;

    QByteArray row;
    append16(row, std::uint16_t(columns.size()));
    row.append(fixedLength, '\0');
    std::vector<std::uint16_t> varOffsets;
    QByteArray presence((int(columns.size()) + 7) / 8, '\0');
    int fixedOffset = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto& value = values[i];
        // A set bit means the value is present. An absent one leaves zeros in the fixed area or an
        // empty span in the variable data.
        if (value) presence[int(i / 8)] = char(presence[int(i / 8)] | (1 << (i % 8)));
        if (columns[i].fixed()) {
            // Copies the value's own size, so a fixed value must be exactly as long as its column
            // or it would run into its neighbour.
            if (value) std::memcpy(row.data() + 2 + fixedOffset, value->constData(), value->size());
            fixedOffset += columns[i].length;
        } else {
            // Recorded for absent values too, so that offsets keep matching the variable-column
            // indexes in the table definition.
            varOffsets.push_back(std::uint16_t(row.size()));
            if (value) row.append(*value);
        }
    }
    append16(row, std::uint16_t(row.size()));
    for (auto it = varOffsets.rbegin(); it != varOffsets.rend(); ++it) append16(row, *it);
    append16(row, std::uint16_t(varOffsets.size()));
    row.append(presence);
    return row;
}

// Builds the definition in a growing buffer: header, column descriptors, column names, long-value
// maps, end mark. It is then copied into a single page, so the whole of it must fit one page.
QByteArray encodeTableDef(const TTableDef& table) {
    using namespace TableDefinition;
    QByteArray def(kColumnsOffset, '\0');
    auto* d = reinterpret_cast<std::uint8_t*>(def.data());
    d[0] = kTableDefinitionPage;
    d[1] = 0x01;
    put32(d + kEngineMarkOffset, kEngineMark);
    put32(d + kRowCountOffset, table.rows);
    put32(d + kNextAutoNumberOffset, table.lastAutoNumber);
    d[kAutoNumberStepOffset] = 1;
    d[kTableTypeOffset] = table.system ? kSystemTable : kUserTable;
    const auto columnCount = std::uint16_t(table.columns.size());
    const auto varCount = std::uint16_t(std::count_if(table.columns.begin(), table.columns.end(),
                                                      [](const TColumn& c) { return !c.fixed(); }));
    put16(d + kMaxColumnsOffset, columnCount);
    put16(d + kVariableColumnsOffset, varCount);
    put16(d + kColumnCountOffset, columnCount);
    put32(d + kUsedMapOffset, table.usedMap);
    put32(d + kFreeMapOffset, table.freeMap);

    std::uint16_t varIndex = 0;
    std::uint16_t fixedOffset = 0;
    for (std::uint16_t n = 0; n < columnCount; ++n) {
        using namespace ColumnDescriptor;
        const auto& c = table.columns[n];
        std::uint8_t desc[ColumnDescriptor::kSize] = {};
        desc[kTypeOffset] = c.type;
        put32(desc + ColumnDescriptor::kEngineMarkOffset, kEngineMark);
        put16(desc + kNumberOffset, n);
        // Variable columns have a numbering of their own, matching the offset order in
        // encodeRow(): headword 0, meaning 1, though their column numbers are 1 and 2.
        put16(desc + kVariableIndexOffset, c.fixed() ? 0 : varIndex++);
        put16(desc + kRowNumberOffset, n);
        put16(desc + kSortOrderOffset, kGeneralSortOrder);
        desc[kFlagsOffset] = c.flags;
        // Counts from the start of the fixed area, after the row's column count. The catalog's
        // fixed columns of 4, 2 and 4 bytes land at 0, 4 and 6.
        put16(desc + kFixedOffsetOffset, c.fixed() ? fixedOffset : 0);
        put16(desc + ColumnDescriptor::kLengthOffset, c.length);
        if (c.fixed()) fixedOffset += c.length;
        def.append(reinterpret_cast<const char*>(desc), sizeof desc);
    }
    // Names follow after all descriptors, in column order, each with its length in bytes rather
    // than characters.
    for (const auto& c : table.columns) {
        const QByteArray name = utf16le(c.name);
        append16(def, std::uint16_t(name.size()));
        def.append(name);
    }
    for (const auto& m : table.memoMaps) {
        append16(def, m.column);
        append32(def, m.usedMap);
        append32(def, m.freeMap);
    }
    append16(def, kEnd);

    QByteArray page(TJetWriter::kPageSize, '\0');
    std::memcpy(page.data(), def.constData(), def.size());
    auto* p = reinterpret_cast<std::uint8_t*>(page.data());
    put16(p + kFreeSpaceOffset, std::uint16_t(TJetWriter::kPageSize - def.size()));
    // Set last because the size is known only now; it counts from this field's own offset to the
    // end of the definition.
    put32(p + TableDefinition::kLengthOffset,
          std::uint32_t(def.size() - TableDefinition::kLengthOffset));
    return page;
}

void checkText(const QString& text, const char* what) {
    if (text.contains(QChar(0)))
        throw TJetValueError(std::string(what) + " contains a NUL character");
    // Readers take a leading FF FE as the mark of compressed text.
    if (text.startsWith(QChar(0xFEFF)))
        throw TJetValueError(std::string(what) +
                             " begins with U+FEFF, which the format cannot store there");
}

}  // namespace

// One data or long-value page built in memory. Rows grow down from the page end while their offset
// table grows up after the header, and the gap between is the free space. Callers test fits()
// before adding to a page that already holds rows.
class TJetWriter::TRowPage {
public:
    TRowPage(std::uint32_t number, const std::uint8_t owner[4]) : number_(number) {
        bytes_[0] = kDataPage;
        bytes_[1] = 0x01;
        std::memcpy(bytes_.data() + DataPage::kOwnerOffset, owner, 4);
        put16(bytes_.data() + kFreeSpaceOffset, std::uint16_t(freeSpace()));
    }

    // The extra 2 bytes are the row's own slot in the offset table.
    bool fits(int length) const { return rows_ < kMaxRowsPerPage && length + 2 <= freeSpace(); }

    int add(const QByteArray& row) {
        top_ -= int(row.size());
        std::memcpy(bytes_.data() + top_, row.constData(), row.size());
        put16(bytes_.data() + DataPage::kRowOffsetsOffset + 2 * rows_, std::uint16_t(top_));
        ++rows_;
        put16(bytes_.data() + DataPage::kRowCountOffset, std::uint16_t(rows_));
        // Computed after rows_ has grown, so the new slot counts as used.
        put16(bytes_.data() + kFreeSpaceOffset, std::uint16_t(freeSpace()));
        // The index of the row just added, counted from 0, which rowPointer() combines with the
        // page number.
        return rows_ - 1;
    }

    std::uint32_t number() const { return number_; }
    const std::uint8_t* data() const { return bytes_.data(); }

    // The owner field holds a table definition's page number or, on long-value pages, the letters
    // in kLval. The constructor copies the bytes, so passing data() of this temporary works.
    static std::array<std::uint8_t, 4> ownedBy(std::uint32_t tableDefPage) {
        std::array<std::uint8_t, 4> owner;
        put32(owner.data(), tableDefPage);
        return owner;
    }
    static constexpr std::uint8_t kLval[4] = {'L', 'V', 'A', 'L'};

private:
    int freeSpace() const { return top_ - (DataPage::kRowOffsetsOffset + 2 * rows_); }

    std::uint32_t number_;
    std::array<std::uint8_t, kPageSize> bytes_{};
    int rows_ = 0;
    int top_ = kPageSize;
};

TJetWriter::TJetWriter(QIODevice& device, TOptions options)
    : device_(device), options_(std::move(options)), nextPage_(kFirstFreePage) {
    if (options_.password.size() > JetHeader::kMaxPasswordLength)
        throw TJetValueError("password longer than 20 characters");
    if (!options_.creationDate.isValid()) options_.creationDate = QDateTime::currentDateTime();
    const double date = toJetDate(options_.creationDate);
    // The password mask is the date's integer part, so the date must have one.
    if (date < 1 || date > 2958465)
        throw TJetValueError("creation date outside 1900-01-01..9999-12-31");
    if (options_.maxPages < kFirstFreePage || options_.maxPages > kMaxPages)
        throw TJetSizeError("page limit outside " + std::to_string(kFirstFreePage) + ".." +
                            std::to_string(kMaxPages));
}

TJetWriter::~TJetWriter() = default;

// Whole days since 1899-12-30 with the time as a fraction: noon on 1900-01-01 gives 2.5.
double TJetWriter::toJetDate(const QDateTime& dateTime) {
    return double(QDate(1899, 12, 30).daysTo(dateTime.date())) +
           dateTime.time().msecsSinceStartOfDay() / 86400000.0;
}

// An owner needs no bitmap page while its pages span less than an inline map. With a first page of
// 5, page 516 still fits (511 < 512) but 517 does not; from there on it costs one bitmap page for
// each window it touches.
std::uint32_t TJetWriter::TPageList::bitmapPages() const {
    return pages.empty() || pages.back() - pages.front() < std::uint32_t(kInlineMapPages) ? 0
                                                                                          : windows;
}

// What bitmapPages() would return after appending this page. It relies on pages rising, so that
// back() is in the newest window.
std::uint32_t TJetWriter::TPageList::bitmapPagesWith(std::uint32_t page) const {
    if (pages.empty() || page - pages.front() < std::uint32_t(kInlineMapPages)) return 0;
    return windows + (page / kBitmapPagePages != pages.back() / kBitmapPagePages ? 1 : 0);
}

// The limit counts the bitmap pages that finish() appends for the usage maps.
std::uint32_t TJetWriter::allocatePage(TPageList& owner) {
    const std::uint32_t page = nextPage_;
    const TPageList& other = &owner == &dataPages_ ? lvalPages_ : dataPages_;
    // Pages count from 0, hence the + 1. Page 517 for an owner starting at 5, still in its first
    // window, beside an owner with an inline map, gives 517 + 1 + 1 + 0 = 519. The sum is 64 bits
    // wide so that it cannot wrap.
    const std::uint64_t total =
        std::uint64_t(page) + 1 + owner.bitmapPagesWith(page) + other.bitmapPages();
    // Tested before anything changes, so a refused page leaves the lists and nextPage_ as they
    // were.
    if (total > options_.maxPages) {
        throw TJetSizeError("the database would exceed the Jet 4 size limit of " +
                            std::to_string(std::uint64_t(options_.maxPages) * kPageSize / 1048576) +
                            " MB (" + std::to_string(options_.maxPages) + " pages)");
    }
    // Counts the distinct bitmap windows in use; usageMap() later writes exactly one bitmap page
    // for each.
    if (owner.pages.empty() || page / kBitmapPagePages != owner.pages.back() / kBitmapPagePages)
        ++owner.windows;
    owner.pages.push_back(page);
    return nextPage_++;
}

// Seeks to an absolute position each time, so pages may be written in any order; finish() writes
// page 0 last. A short write counts as a failure.
void TJetWriter::writePage(std::uint32_t number, const std::uint8_t* bytes) {
    if (!device_.seek(qint64(number) * kPageSize) ||
        device_.write(reinterpret_cast<const char*>(bytes), kPageSize) != kPageSize)
        throw TJetIoError("write failed: " + device_.errorString().toStdString());
}

// Does nothing without an open page. Dropping the page afterwards keeps later rows from going into
// a copy already written.
void TJetWriter::flush(std::unique_ptr<TRowPage>& page) {
    if (!page) return;
    writePage(page->number(), page->data());
    page.reset();
}

// Lets several values share a page. When the row does not fit, the open page is written out and a
// new one started, so at most one is held in memory.
std::uint32_t TJetWriter::addLvalRow(const QByteArray& row) {
    if (!lvalPage_ || !lvalPage_->fits(int(row.size()))) {
        flush(lvalPage_);
        lvalPage_ = std::make_unique<TRowPage>(allocatePage(lvalPages_), TRowPage::kLval);
    }
    return rowPointer(lvalPage_->number(), lvalPage_->add(row));
}

// Each piece but the last fills a page of its own; every piece starts with the pointer to
// the next one, the last with 0.
std::uint32_t TJetWriter::addLvalChain(const QByteArray& text) {
    // 10000 bytes make (10000 + 4071) / 4072 = 3 pieces of 4072, 4072 and 1856 bytes. memoField()
    // calls this only above 4076 bytes, so there are at least two; with one, the loop would not
    // run and the allocated page would stay unwritten.
    const int pieces = int((text.size() + kLvalChainPiece - 1) / kLvalChainPiece);
    std::uint32_t current = allocatePage(lvalPages_);
    const std::uint32_t first = rowPointer(current, 0);
    for (int i = 0; i + 1 < pieces; ++i) {
        std::uint32_t next;
        std::uint32_t nextPage = 0;
        // A middle piece is row 0 of its own page, so its pointer is known as soon as the page is
        // allocated, before the piece is built.
        if (i + 2 < pieces) {
            nextPage = allocatePage(lvalPages_);
            next = rowPointer(nextPage, 0);
        } else {
            // The short rest goes through addLvalRow() and can share a page with other values.
            // With its pointer it takes at most 4076 bytes, the largest row allowed.
            QByteArray last = int32Value(0);
            last.append(text.mid(qsizetype(i + 1) * kLvalChainPiece));
            next = addLvalRow(last);
        }
        // Every row begins with the pointer to its successor, so next has to be settled before
        // this piece can be written.
        QByteArray piece = int32Value(next);
        piece.append(text.mid(qsizetype(i) * kLvalChainPiece, kLvalChainPiece));
        TRowPage page(current, TRowPage::kLval);
        page.add(piece);
        writePage(current, page.data());
        current = nextPage;
    }
    return first;
}

// Chooses the storage by size in bytes: up to 64 stays in the row (32 UTF-16 units), up to 4076
// becomes one long-value row, more becomes a chain. An empty meaning is an inline value of length
// 0, not an absent one.
QByteArray TJetWriter::memoField(const QByteArray& text) {
    const auto length = std::uint32_t(text.size());
    JetFormat::MemoFlag flag = kMemoInline;
    std::uint32_t where = 0;
    if (text.size() > kMaxInlineMemoBytes && text.size() <= kMaxLvalRowBytes) {
        flag = kMemoSingleRow;
        where = addLvalRow(text);
    } else if (text.size() > kMaxLvalRowBytes) {
        flag = kMemoChain;
        where = addLvalChain(text);
    }
    QByteArray field;
    field.reserve(kMemoHeaderSize + (flag == kMemoInline ? text.size() : 0));
    // The flag takes the top byte, so the length must stay below 2^24; addEntry()'s limit on the
    // meaning has to respect that.
    append32(field, length | std::uint32_t(flag) << 24);
    append32(field, where);
    append32(field, 0);
    if (flag == kMemoInline) field.append(text);
    return field;
}

void TJetWriter::addEntry(const QString& headword, const QString& meaning) {
    // The value checks all come before any page is touched, so a rejected entry leaves the pages
    // and the count unchanged.
    if (finished_) throw std::logic_error("entry added after finish");
    if (headword.isEmpty()) throw TJetValueError("empty headword");
    if (headword.size() > kMaxHeadwordLength)
        throw TJetValueError("headword longer than 255 characters (UTF-16 units)");
    checkText(headword, "headword");
    if (qint64(meaning.size()) * 2 > kMaxMeaningBytes)
        throw TJetValueError("meaning longer than " + std::to_string(kMaxMeaningBytes / 2) +
                             " characters (UTF-16 units)");
    checkText(meaning, "meaning");

    // Keys run from 1 without gaps, which lets finish() use the entry count as the last key as
    // well. Repeated headwords are not merged; each gets its own row.
    const auto number = std::uint32_t(entries_ + 1);
    // memoField() may allocate long-value pages here, before the row finds its data page. The two
    // kinds of page therefore interleave, and each list can have gaps.
    const QByteArray row = encodeRow(
        dictionaryColumns(), {int32Value(number), utf16le(headword), memoField(utf16le(meaning))});
    if (!dataPage_ || !dataPage_->fits(int(row.size()))) {
        flush(dataPage_);
        dataPage_ = std::make_unique<TRowPage>(allocatePage(dataPages_),
                                               TRowPage::ownedBy(kTableDefPage).data());
    }
    dataPage_->add(row);
    ++entries_;
}

// An inline map covers 512 pages from its start page; past that the row points to bitmap
// pages, appended to the file here.
QByteArray TJetWriter::usageMap(const TPageList& owner) {
    const auto& pages = owner.pages;
    QByteArray row(kUsageMapRowSize, '\0');
    auto* r = reinterpret_cast<std::uint8_t*>(row.data());
    if (owner.bitmapPages() == 0) {
        // Bits count from the owner's first page, so an owner starting late in the file still fits
        // inline if its pages lie close together.
        const std::uint32_t start = pages.empty() ? 0 : pages.front();
        put32(r + kUsageMapStartOffset, start);
        for (const auto p : pages)
            r[kInlineMapBitsOffset + (p - start) / 8] |= std::uint8_t(1 << ((p - start) % 8));
        return row;
    }
    r[0] = kPageListMap;
    std::array<std::uint8_t, kPageSize> bitmap{};
    // The pages must be in rising order: a window is written once, when the first page beyond it
    // turns up.
    std::uint32_t window = pages.front() / kBitmapPagePages;
    auto writeBitmap = [&] {
        bitmap[0] = kUsageMapPage;
        bitmap[1] = 0x01;
        // Bypasses allocatePage(), which would add the bitmap page to an owner's list and so to
        // the very map being written.
        const std::uint32_t number = nextPage_++;  // counted by allocatePage
        writePage(number, bitmap.data());
        // The slot is chosen by window number, so a window without any of the owner's pages keeps
        // a zero pointer.
        put32(r + kUsageMapStartOffset + 4 * window, number);
        bitmap.fill(0);
    };
    for (const auto p : pages) {
        if (p / kBitmapPagePages != window) {
            writeBitmap();
            window = p / kBitmapPagePages;
        }
        const std::uint32_t bit = p % kBitmapPagePages;
        bitmap[kBitmapPageHeader + bit / 8] |= std::uint8_t(1 << (bit % 8));
    }
    // The loop writes a window only on leaving it, so the last one is still in memory here.
    writeBitmap();
    return row;
}

void TJetWriter::finish() {
    if (finished_) return;
    // Set before the first write, so a second call returns at once even if this one throws.
    finished_ = true;
    // The last page of each kind is usually part full and exists only in memory until now.
    flush(dataPage_);
    flush(lvalPage_);

    TRowPage maps(kMapPage, TRowPage::ownedBy(kMapPage).data());
    const QByteArray emptyMap = usageMap({});
    // Added in MapRow order. The free maps stay empty, so no page is listed as having room;
    // usageMap() may append bitmap pages to the file while these rows are built.
    maps.add(emptyMap);
    maps.add(emptyMap);
    maps.add(usageMap({{kCatalogDataPage}, 1}));
    maps.add(emptyMap);
    maps.add(usageMap(dataPages_));
    maps.add(emptyMap);
    maps.add(usageMap(lvalPages_));
    maps.add(emptyMap);
    writePage(kMapPage, maps.data());

    // The row count of 2 must match the rows added to objects below, one for the catalog itself
    // and one for the dictionary table.
    TTableDef catalog{catalogColumns(),
                      true,
                      2,
                      0,
                      rowPointer(kMapPage, kCatalogUsedMap),
                      rowPointer(kMapPage, kCatalogFreeMap),
                      {}};
    writePage(Catalog::kPage,
              reinterpret_cast<const std::uint8_t*>(encodeTableDef(catalog).constData()));

    TRowPage objects(kCatalogDataPage, TRowPage::ownedBy(Catalog::kPage).data());
    // An object's id is the page number of its table definition. The properties column is left
    // absent.
    auto catalogRow = [](std::uint32_t id, const QString& name, std::uint32_t flags) {
        QByteArray type;
        append16(type, Catalog::kLocalTable);
        return encodeRow(catalogColumns(),
                         {int32Value(id), utf16le(name), type, int32Value(flags), std::nullopt});
    };
    objects.add(
        catalogRow(Catalog::kPage, QLatin1String(Catalog::kTable), Catalog::kSystemObjectFlags));
    objects.add(catalogRow(kTableDefPage, DictionarySchema::kTable, 0));
    writePage(kCatalogDataPage, objects.data());

    const auto rows = std::uint32_t(entries_);
    TTableDef dictionary{
        dictionaryColumns(),
        false,
        rows,
        rows,
        rowPointer(kMapPage, kTableUsedMap),
        rowPointer(kMapPage, kTableFreeMap),
        {{kMeaningColumn, rowPointer(kMapPage, kMemoUsedMap), rowPointer(kMapPage, kMemoFreeMap)}}};
    writePage(kTableDefPage,
              reinterpret_cast<const std::uint8_t*>(encodeTableDef(dictionary).constData()));

    std::array<std::uint8_t, kPageSize> header{};
    const std::uint8_t start[] = {0x00, 0x01, 0x00, 0x00};
    std::memcpy(header.data(), start, sizeof start);
    std::memcpy(header.data() + 4, kSignature, sizeof kSignature);
    put32(header.data() + JetHeader::kVersionOffset, TJetHeader::Jet4);
    put16(header.data() + JetHeader::kCodePageOffset, 0x04E4);
    put32(header.data() + JetHeader::kSortOrderOffset, kGeneralSortOrder);
    // The date goes in before the password because writeJet4Password() receives just the header
    // and the password, and the password mask comes from the date. toggleMask() runs after all
    // fields are set, since it changes the header bytes in place.
    const double date = toJetDate(options_.creationDate);
    std::memcpy(header.data() + JetHeader::kCreationDateOffset, &date, sizeof date);
    JetHeader::writeJet4Password(header, options_.password);
    JetHeader::toggleMask(header, TJetHeader::Jet4);
    writePage(0, header.data());
}
