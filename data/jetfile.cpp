#include "data/jetfile.h"

// libmdb's header includes glib inside extern "C"; glib must come first.
#include <errno.h>
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "base/error.h"
#include "data/jetformat.h"
#include "data/parallel.h"

namespace {

// Page 0, the free-page map and the system catalog's definition at least.
constexpr int kMinimumPages = 3;
using JetFormat::kDataPage;
using JetFormat::kRowsPerPageLimit;
using JetFormat::kTableDefinitionPage;
constexpr int kMemoHeaderSize = MDB_MEMO_OVERHEAD;
constexpr quint32 kCatalogPage = 2;
// Usage maps: a type byte, then a start page and a bitmap, or a list of bitmap pages.
constexpr unsigned char kInlineMap = 0;
constexpr unsigned char kPageListMap = 1;
constexpr size_t kMinimumMapSize = 5;
constexpr size_t kReadAheadPages = 32;
// Fewer pages than this in a part cost more in starting a thread than they save.
constexpr size_t kPagesPerPart = 64;

[[noreturn]] void damaged() { throw EZeltoError(QStringLiteral("The database file is damaged")); }

quint32 le16(const unsigned char* p) { return quint32(p[0]) | quint32(p[1]) << 8; }

quint32 le32(const unsigned char* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

std::span<const std::uint8_t> bytesOf(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

// The memo's header in the row, checked during a scan without reading its pages, so a file
// cut short or with broken pointers fails at open, not when a meaning is shown.
void checkMemoField(const MdbColumn* column, const unsigned char* page, int pageSize,
                    qint64 pageCount) {
    const int start = column->cur_value_start;
    const int length = column->cur_value_len;
    if (length == 0) return;
    if (start < 0 || length < kMemoHeaderSize || start + length > pageSize) damaged();
    const unsigned char* field = page + start;
    const quint32 word = le32(field);
    const quint32 stored = word & 0x00FFFFFF;
    const quint32 flags = word >> 24;
    const quint32 pointedPage = le32(field + 4) >> 8;
    if (flags == JetFormat::kMemoInline
            ? stored != quint32(length - kMemoHeaderSize)
            : (flags != JetFormat::kMemoSingleRow && flags != JetFormat::kMemoChain) ||
                  length != kMemoHeaderSize || pointedPage == 0 || pointedPage >= pageCount)
        damaged();
}

// An integer field of the current row (byte, 16 or 32 bits, as the catalog stores them); 0 when
// null.
qint32 intValue(const MdbColumn* column, const unsigned char* page, int pageSize) {
    const int start = column->cur_value_start;
    const int length = column->cur_value_len;
    if (length == 0) return 0;
    const int width = column->col_type == MDB_BYTE      ? 1
                      : column->col_type == MDB_INT     ? 2
                      : column->col_type == MDB_LONGINT ? 4
                                                        : 0;
    if (width == 0 || start < 0 || length < width || start + width > pageSize) damaged();
    const unsigned char* p = page + start;
    return width == 1 ? p[0] : width == 2 ? qint16(p[0] | p[1] << 8) : qint32(le32(p));
}

MdbColumn* columnNamed(MdbTableDef* table, const char* name) {
    for (unsigned i = 0; i < table->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        if (g_ascii_strcasecmp(col->name, name) == 0) return col;
    }
    return nullptr;
}

}  // namespace

// What every row of a table must agree with, from its definition.
struct TJetFile::TRowShape {
    quint32 columnLimit = 0;  // column numbers stay below it, deleted columns' included
    bool complete = false;    // no column was ever deleted: the limit is the column count
    quint32 variableColumns = 0;
    quint32 fixedEnd = 2;  // where the variable data of a row with every column begins
};

namespace {

using TRowShape = TJetFile::TRowShape;

struct TRowSpan {
    quint32 start;
    quint32 end;
    bool deleted() const { return start == end; }
};

// Where a row lies on a data page; an empty span for a deleted row. Rows are packed from the end
// of the page down, each ending where the one before it starts: a row reaching into the
// page's header or offset table, past the page, or over the row before it is damage.
TRowSpan rowSpan(const unsigned char* page, int pageSize, unsigned rowCountOffset, unsigned row) {
    constexpr quint32 kOffsetMask = 0x1FFF;
    constexpr quint32 kDeletedFlag = 0x4000;
    const quint32 size = quint32(pageSize);
    const quint32 rows = le16(page + rowCountOffset);
    const quint32 offsetTableEnd = rowCountOffset + 2 + 2 * rows;
    if (row >= rows || offsetTableEnd > size) damaged();
    const quint32 entry = le16(page + rowCountOffset + 2 + 2 * row);
    const quint32 start = entry & kOffsetMask;
    const quint32 end = row == 0 ? size : le16(page + rowCountOffset + 2 * row) & kOffsetMask;
    // A deleted row may have given up all its bytes.
    const bool deleted = entry & kDeletedFlag;
    if (start < offsetTableEnd || end > size || (deleted ? start > end : start >= end)) damaged();
    return deleted ? TRowSpan{0, 0} : TRowSpan{start, end};
}

// Cracks one row of a Jet 4 data page from the format's layout, leaving each column's place
// in cur_value_start and cur_value_len as libmdb's row reader does (for a yes/no column, its
// null flag in cur_value_len). The row: the column count, the fixed columns, the variable
// data; from its end the null mask, the variable-column count, their offsets in reverse and
// the end of data. A row is used only when all of that agrees with the table definition and
// stays inside the row; anything else is damage. False for a deleted row.
// Inlined, as it runs for every row of a walk.
[[gnu::always_inline]] inline bool crackJet4Row(MdbTableDef* table, const TRowShape& shape,
                                                const unsigned char* page, int pageSize,
                                                unsigned row) {
    constexpr unsigned kRowCountOffset = 12;
    const TRowSpan span = rowSpan(page, pageSize, kRowCountOffset, row);
    if (span.deleted()) return false;
    const quint32 start = span.start;
    const quint32 length = span.end - start;
    const quint32 columns = le16(page + start);
    const quint32 maskBytes = (columns + 7) / 8;
    const bool hasVariables = table->num_var_cols > 0;
    quint32 trailer = maskBytes + (hasVariables ? 2 : 0);
    if (columns > shape.columnLimit || 2 + trailer > length) damaged();
    const unsigned char* nullMask = page + span.end - maskBytes;
    const quint32 variables = hasVariables ? le16(nullMask - 2) : 0;
    if (variables > columns) damaged();
    const unsigned char* offsets = nullMask - 4;  // offset i at offsets - 2 * i, then end of data
    quint32 fixedEnd = length - trailer;
    if (hasVariables) {
        trailer += 2 * (variables + 1);
        if (2 + trailer > length || le16(offsets - 2 * variables) > length - trailer) damaged();
        fixedEnd = le16(offsets);
    }
    // A row with every column of a table that never lost one, the usual row, agrees with the
    // definition as a whole; any other row, column by column. The variable offsets must rise:
    // in a whole row each column's pair is checked below, as together they cover every offset.
    const bool whole = columns == table->num_cols && shape.complete;
    if (whole) {
        if (variables != shape.variableColumns ||
            (hasVariables ? fixedEnd != shape.fixedEnd : fixedEnd < shape.fixedEnd))
            damaged();
    } else if (hasVariables) {
        quint32 previous = 2;
        for (quint32 i = 0; i <= variables; ++i) {
            const quint32 offset = le16(offsets - 2 * i);
            if (offset < previous) damaged();
            previous = offset;
        }
    }
    const quint32 fixedInRow = columns - variables;
    quint32 fixedFound = 0;
    quint32 fixedUsed = 2;
    // A row holds every column numbered below its column count, deleted ones of either kind
    // among them: at least the definition's fixed and variable columns numbered so.
    quint32 fixedBelow = 0;
    quint32 variablesBelow = 0;
    for (unsigned i = 0; i < table->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        if (!whole && quint32(col->col_num) < columns)
            ++(col->is_fixed ? fixedBelow : variablesBelow);
        const unsigned byte = unsigned(col->col_num) / 8;
        bool present = byte < maskBytes && (nullMask[byte] >> (col->col_num % 8) & 1);
        quint32 at = 0;
        quint32 size = 0;
        if (col->is_fixed && fixedFound < fixedInRow) {
            ++fixedFound;
            // A yes/no value lives in the null mask alone.
            if (col->col_type != MDB_BOOL) {
                at = 2 + quint32(col->fixed_offset);
                size = quint32(col->col_size);
                if (!whole && at + size > fixedEnd) damaged();
                fixedUsed = std::max(fixedUsed, at + size);
            }
        } else if (!col->is_fixed && col->var_col_num < variables) {
            at = le16(offsets - 2 * col->var_col_num);
            const quint32 next = le16(offsets - 2 * (col->var_col_num + 1));
            if (next < at) damaged();
            size = next - at;
        } else {
            present = false;
        }
        if (col->col_type == MDB_BOOL) {
            col->cur_value_start = 0;
            col->cur_value_len = !present;
        } else {
            const bool value = present && size != 0;
            col->cur_value_start = value ? int(start + at) : 0;
            col->cur_value_len = value ? int(size) : 0;
        }
    }
    if (!whole) {
        if (fixedInRow < fixedBelow || variables < variablesBelow) damaged();
        // The variable data follows the fixed data, unless a deleted column left a gap.
        if (hasVariables && shape.complete && fixedUsed != fixedEnd) damaged();
    }
    return true;
}

// A Jet 3 row is cracked by libmdb, from its page buffer, once it lies sound on its page and
// its counts agree with the definition (one byte each: the column count first, the
// variable-column count just before the null mask); every value it finds must lie inside
// the row.
bool crackJet3Row(MdbTableDef* table, const TRowShape& shape, const unsigned char* page,
                  int pageSize, unsigned row) {
    const unsigned rowCountOffset = table->entry->mdb->fmt->row_count_offset;
    const TRowSpan span = rowSpan(page, pageSize, rowCountOffset, row);
    if (span.deleted()) return false;
    const quint32 length = span.end - span.start;
    const quint32 columns = page[span.start];
    const quint32 maskBytes = (columns + 7) / 8;
    const bool hasVariables = table->num_var_cols > 0;
    if (columns > shape.columnLimit || 1 + maskBytes + hasVariables > length) damaged();
    if (hasVariables) {
        const unsigned char* count = page + span.end - maskBytes - 1;
        const quint32 variables = *count;
        const bool whole = columns == table->num_cols && shape.complete;
        if (variables > columns || (whole && variables != shape.variableColumns)) damaged();
        // Offsets of one byte each, then the end of data; a row of 256 bytes or more has a
        // jump table between them, which libmdb follows.
        const quint32 trailer = maskBytes + 1 + variables + 1;
        if (length < 256) {
            if (1 + trailer > length) damaged();
            quint32 previous = whole ? shape.fixedEnd - 1 : 1;  // its count takes one byte
            for (quint32 i = 0; i <= variables; ++i) {
                const quint32 offset = *(count - 1 - i);
                if (offset < previous || (whole && i == 0 && offset != previous)) damaged();
                previous = offset;
            }
            if (previous > length - trailer) damaged();
        }
    }
    if (!mdb_read_row(table, row)) damaged();
    for (unsigned i = 0; i < table->num_cols; ++i) {
        const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, i));
        if (col->col_type == MDB_BOOL || col->cur_value_len == 0) continue;
        if (col->cur_value_start < int(span.start) || col->cur_value_len < 0 ||
            col->cur_value_start + col->cur_value_len > int(span.end))
            damaged();
    }
    return true;
}

// Sets one row's places in the table's columns; false for a deleted row.
[[gnu::always_inline]] inline bool crackRow(bool jet4, MdbTableDef* table, const TRowShape& shape,
                                            const unsigned char* page, int pageSize, unsigned row) {
    return jet4 ? crackJet4Row(table, shape, page, pageSize, row)
                : crackJet3Row(table, shape, page, pageSize, row);
}

// The length every column of a type has; 0 where it varies or is not known.
int typeLength(int type) {
    switch (type) {
        case MDB_BYTE:
            return 1;
        case MDB_INT:
            return 2;
        case MDB_LONGINT:
        case MDB_FLOAT:
            return 4;
        case MDB_MONEY:
        case MDB_DOUBLE:
        case MDB_DATETIME:
            return 8;
        case MDB_REPID:
            return 16;
        default:
            return 0;
    }
}

// The definition's counts must agree with its column list: rows are cracked by the stated
// number of variable columns, each column's number picks its bit of the null mask, and a
// column's length must be its type's. Returns what the table's rows must agree with.
TRowShape checkColumns(const MdbTableDef* table, quint32 columnLimit) {
    if (table->num_cols == 0 || table->num_cols > columnLimit) damaged();
    TRowShape shape;
    shape.columnLimit = columnLimit;
    shape.complete = table->num_cols == columnLimit;
    std::vector<bool> numberTaken(columnLimit);
    std::vector<bool> variableTaken(table->num_var_cols);
    unsigned variables = 0;
    for (unsigned i = 0; i < table->num_cols; ++i) {
        const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, i));
        if (col->col_num < 0 || quint32(col->col_num) >= columnLimit || numberTaken[col->col_num])
            damaged();
        numberTaken[col->col_num] = true;
        const int length = typeLength(col->col_type);
        if (length != 0 && col->col_size != length) damaged();
        if (col->is_fixed) {
            if (col->col_type != MDB_BOOL)
                shape.fixedEnd = std::max(shape.fixedEnd,
                                          2 + quint32(col->fixed_offset) + quint32(col->col_size));
            continue;
        }
        if (col->var_col_num >= table->num_var_cols || variableTaken[col->var_col_num]) damaged();
        variableTaken[col->var_col_num] = true;
        ++variables;
    }
    if (variables != table->num_var_cols) damaged();
    shape.variableColumns = variables;
    return shape;
}

// The pages a file really holds: a sparse file's holes hold none. Where the file system
// cannot tell, every page counts.
qint64 heldPages(int fd, qint64 size, int pageSize) {
    qint64 held = 0;
    for (off_t at = 0; at < size;) {
        const off_t data = lseek(fd, at, SEEK_DATA);
        if (data < 0) return errno == ENXIO ? held : size / pageSize;
        off_t hole = lseek(fd, data, SEEK_HOLE);
        if (hole <= data || hole > size) hole = size;
        held += (hole + pageSize - 1) / pageSize - data / pageSize;
        at = hole;
    }
    return held;
}

// A usage map of the page-list kind names the pages holding its bitmaps; in a file cut short
// some of them lie past the end.
void checkUsageMap(const unsigned char* map, size_t size, qint64 pageCount) {
    if (!map || size == 0 || map[0] != kPageListMap) return;
    for (size_t at = 1; at + 4 <= size; at += 4)
        if (le32(map + at) >= pageCount) damaged();
}

// Jet 4 text into UTF-16 units, with room for `length` of them; returns how many it wrote.
// UTF-16LE, or after FF FE the engine's compression: single bytes standing for U+0000..U+00FF,
// a 00 byte switching to and from two-byte units.
int decodeJet4Text(const unsigned char* bytes, int length, char16_t* units) {
    int n = 0;
    int i = 0;
    const bool switchable = length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    bool compressed = switchable;
    if (switchable) i = 2;
    while (i < length) {
        if (switchable && bytes[i] == 0) {
            compressed = !compressed;
            ++i;
        } else if (compressed) {
            units[n++] = bytes[i++];
        } else if (i + 1 < length) {
            units[n++] = char16_t(bytes[i] | bytes[i + 1] << 8);
            i += 2;
        } else {
            break;
        }
    }
    return n;
}

// A table definition with copies of its columns, so that each thread cracking rows keeps the
// places of its own row there. Only the rows' cracking reads it, by column index.
class TColumnPlaces {
public:
    explicit TColumnPlaces(const MdbTableDef* table)
        : table_(*table), columns_(table->num_cols), pointers_(table->num_cols) {
        for (unsigned i = 0; i < table->num_cols; ++i) {
            columns_[i] = *static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, i));
            pointers_[i] = &columns_[i];
        }
        array_.pdata = pointers_.data();
        array_.len = table->num_cols;
        table_.columns = &array_;
    }
    TColumnPlaces(const TColumnPlaces&) = delete;
    TColumnPlaces& operator=(const TColumnPlaces&) = delete;
    MdbTableDef* table() { return &table_; }

private:
    MdbTableDef table_;
    std::vector<MdbColumn> columns_;
    std::vector<gpointer> pointers_;
    GPtrArray array_{};
};

MdbColumn* columnAt(MdbTableDef* table, unsigned index) {
    return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, index));
}

}  // namespace

struct TJetFile::TLibmdb {
    MdbHandle* mdb = nullptr;
    MdbTableDef* table = nullptr;
    TRowShape shape;  // the open table's

    ~TLibmdb() {
        if (table) mdb_free_tabledef(table);
        if (mdb) mdb_close(mdb);  // frees the catalog too
    }
};

TJetFile::TJetFile(const QString& path, const QString& password) : libmdb_(new TLibmdb) {
    const QFileInfo info(path);
    if (!info.exists()) throw EZeltoError(QStringLiteral("The database file does not exist"));
    if (!info.isFile()) throw EZeltoError(QStringLiteral("The database path is not a file"));
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        throw EZeltoError(QStringLiteral("The database file cannot be read"));

    const QByteArray page0 = file.read(JetHeader::kJet4PageSize);
    if (!JetHeader::hasSignature(bytesOf(page0)) || page0.size() <= JetHeader::kVersionOffset)
        throw EZeltoError(QStringLiteral("The file is not a Jet database"));
    const int version = quint8(page0[JetHeader::kVersionOffset]);
    if (version != TJetHeader::Jet3 && version != TJetHeader::Jet4)
        throw EZeltoError(QStringLiteral("The database format is not supported"));
    pageSize_ = version == TJetHeader::Jet3 ? JetHeader::kJet3PageSize : JetHeader::kJet4PageSize;
    const qint64 size = file.size();
    if (page0.size() < pageSize_ || size % pageSize_ != 0 || size < kMinimumPages * pageSize_)
        damaged();
    pageCount_ = size / pageSize_;
    heldPages_ = heldPages(file.handle(), size, pageSize_);

    header_ = JetHeader::read(bytesOf(page0));
    if (!header_.password.isEmpty() && header_.password != password)
        throw EZeltoError(QStringLiteral("Not a valid password"));

    libmdb_->mdb = mdb_open(QFile::encodeName(info.absoluteFilePath()).constData(), MDB_NOFLAGS);
    if (!libmdb_->mdb) throw EZeltoError(QStringLiteral("The database file cannot be opened"));
    // What libmdb reads must be the file checked above, not one put in its place meanwhile.
    struct stat st {};
    MdbHandle* mdb = libmdb_->mdb;
    if (fstat(fileno(mdb->f->stream), &st) != 0 || st.st_size != size ||
        mdb_read_pg(mdb, 0) != pageSize_ || memcmp(mdb->pg_buf, page0.constData(), pageSize_) != 0)
        throw EZeltoError(QStringLiteral("The database file changed while being opened"));

    readCatalog();
}

// libmdb's own catalog reader also parses each object's property blob (LvProp), trusting the
// lengths inside it: a damaged blob makes it loop, allocating without end, or read past the
// blob. Zelto needs only the tables' names, flags and definition pages, read here from the
// catalog's rows; the entries are libmdb's own, so mdb_close frees them.
void TJetFile::readCatalog() {
    MdbHandle* mdb = libmdb_->mdb;
    MdbCatalogEntry catalog{};
    catalog.mdb = mdb;
    catalog.object_type = MDB_TABLE;
    catalog.table_pg = kCatalogPage;
    snprintf(catalog.object_name, sizeof catalog.object_name, "%s", JetFormat::kCatalogTable);
    const quint32 columnLimit = checkTableDefinition(kCatalogPage);
    const std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> table(mdb_read_table(&catalog),
                                                                     mdb_free_tabledef);
    if (!table || !mdb_read_columns(table.get())) damaged();
    const TRowShape shape = checkColumns(table.get(), columnLimit);
    MdbColumn* id = columnNamed(table.get(), "Id");
    MdbColumn* name = columnNamed(table.get(), "Name");
    MdbColumn* type = columnNamed(table.get(), "Type");
    MdbColumn* flags = columnNamed(table.get(), "Flags");
    if (!id || !name || !type || !flags || name->col_type != MDB_TEXT) damaged();

    mdb_free_catalog(mdb);
    mdb->catalog = g_ptr_array_new();
    mdb->num_catalog = 0;
    QString text;
    // One part: the rows' places stay in the catalog's own columns.
    forEachRow(table.get(), shape, 1,
               [&](int, TRowLocation, const unsigned char* page, MdbTableDef*) {
                   if (intValue(type, page, pageSize_) != MDB_TABLE) return;
                   const int start = name->cur_value_start;
                   const int length = name->cur_value_len;
                   if (start < 0 || length < 0 || start + length > pageSize_) damaged();
                   decodeText(page + start, length, text);
                   auto* entry = static_cast<MdbCatalogEntry*>(g_malloc0(sizeof(MdbCatalogEntry)));
                   g_ptr_array_add(mdb->catalog, entry);
                   ++mdb->num_catalog;
                   entry->mdb = mdb;
                   snprintf(entry->object_name, sizeof entry->object_name, "%s",
                            text.toUtf8().constData());
                   entry->object_type = MDB_TABLE;
                   entry->table_pg = quint32(intValue(id, page, pageSize_)) & 0x00FFFFFF;
                   entry->flags = intValue(flags, page, pageSize_);
               });
}

// The pages a used-pages map marks, ascending: the order in which libmdb's row walk visits
// them. Page 0 holds no rows; a page past the end of the file is damage.
std::vector<quint32> TJetFile::mappedPages(const unsigned char* map, size_t size) {
    if (!map || size < kMinimumMapSize) damaged();
    std::vector<quint32> pages;
    // No more pages than the file really holds: a sparse file's holes would cost reading
    // gigabytes of zeros.
    const auto addMarked = [&](const unsigned char* bits, size_t bytes, quint64 first) {
        for (size_t i = 0; i < bytes; ++i) {
            for (unsigned byte = bits[i]; byte != 0; byte &= byte - 1) {
                const quint64 page = first + i * 8 + std::countr_zero(byte);
                if (page >= quint64(pageCount_) || pages.size() >= quint64(heldPages_)) damaged();
                if (page != 0) pages.push_back(quint32(page));
            }
        }
    };
    if (map[0] == kInlineMap) {
        addMarked(map + kMinimumMapSize, size - kMinimumMapSize, le32(map + 1));
    } else if (map[0] == kPageListMap) {
        const quint64 pagesPerBitmap = quint64(pageSize_ - 4) * 8;
        std::vector<quint32> bitmaps;
        for (size_t k = 0; 1 + 4 * (k + 1) <= size; ++k) {
            const quint32 bitmap = le32(map + 1 + 4 * k);
            if (bitmap == 0) continue;
            // Each bitmap covers pages of its own: one named twice is damage.
            if (std::find(bitmaps.begin(), bitmaps.end(), bitmap) != bitmaps.end()) damaged();
            bitmaps.push_back(bitmap);
            readPage(bitmap);
            addMarked(libmdb_->mdb->pg_buf + 4, size_t(pageSize_ - 4), k * pagesPerBitmap);
        }
    } else {
        damaged();
    }
    return pages;
}

// Walks a table's rows in storage order as libmdb's row walk does. The pages come in runs
// straight from libmdb's file, as libmdb's own page reads cost a stat, a seek and a read each;
// an encrypted file's pages come through libmdb, which decrypts them. Jet 4 rows are cracked
// here, Jet 3 rows by libmdb. The rows must stay within the row count the definition states.
// Jet 4 pages read from the file are cracked in parts over the cores, each part a run of the
// pages; libmdb's page reads and row cracking share its one page buffer, so they go alone.
void TJetFile::forEachRow(S_MdbTableDef* table, const TRowShape& shape, int parts,
                          const TRowVisitor& onRow) {
    MdbHandle* mdb = libmdb_->mdb;
    if (table->num_rows > quint64(pageCount_) * kRowsPerPageLimit) damaged();
    const std::vector<quint32> pages = mappedPages(table->usage_map, table->map_sz);
    const bool throughLibmdb = mdb->f->db_key != 0;
    const bool jet4 = header_.version == TJetHeader::Jet4;
    const int used = throughLibmdb || !jet4
                         ? 1
                         : std::clamp(int(pages.size() / kPagesPerPart), 1, std::max(parts, 1));
    std::atomic<quint64> found = 0;
    Parallel::run(used, [&](int part, const std::atomic<bool>& failed) {
        const std::span<const quint32> slice(pages.data() + pages.size() * part / used,
                                             pages.data() + pages.size() * (part + 1) / used);
        std::optional<TColumnPlaces> places;
        if (used > 1) places.emplace(table);
        walkPages(used > 1 ? places->table() : table, shape, part, slice, found, failed, onRow);
    });
    if (found != table->num_rows) damaged();
}

void TJetFile::walkPages(MdbTableDef* table, const TRowShape& shape, int part,
                         std::span<const quint32> pages, std::atomic<quint64>& found,
                         const std::atomic<bool>& failed, const TRowVisitor& onRow) {
    MdbHandle* mdb = libmdb_->mdb;
    const quint32 stated = table->num_rows;
    const quint32 owner = table->entry->table_pg;
    const bool throughLibmdb = mdb->f->db_key != 0;
    const bool jet4 = header_.version == TJetHeader::Jet4;
    const int fd = fileno(mdb->f->stream);
    std::vector<unsigned char> run(throughLibmdb ? 0 : size_t(kReadAheadPages) * pageSize_);
    for (size_t at = 0; at < pages.size() && !failed;) {
        size_t length = 1;
        if (!throughLibmdb) {
            while (at + length < pages.size() && length < kReadAheadPages &&
                   pages[at + length] == pages[at] + length)
                ++length;
            const auto bytes = ssize_t(length) * pageSize_;
            if (pread(fd, run.data(), bytes, off_t(pages[at]) * pageSize_) != bytes) damaged();
        }
        for (size_t i = 0; i < length; ++i) {
            const quint32 pageNumber = pages[at + i];
            if (throughLibmdb) readPage(pageNumber);
            const unsigned char* page = throughLibmdb ? mdb->pg_buf : run.data() + i * pageSize_;
            // libmdb passes over pages of other kinds or owners that a map marks.
            if (page[0] != kDataPage || le32(page + 4) != owner) continue;
            if (!jet4 && !throughLibmdb) {
                memcpy(mdb->pg_buf, page, pageSize_);
                mdb->cur_pg = pageNumber;  // libmdb skips reading the page it believes it holds
                page = mdb->pg_buf;
            }
            const unsigned rows = le16(page + mdb->fmt->row_count_offset);
            quint64 onPage = 0;
            for (unsigned row = 0; row < rows; ++row) {
                // Deleted rows are passed over, as libmdb does.
                if (!crackRow(jet4, table, shape, page, pageSize_, row)) continue;
                if (row >= kRowsPerPageLimit) damaged();
                onRow(part, pageNumber * kRowsPerPageLimit + row, page, table);
                ++onPage;
            }
            if (onPage > 0 && found.fetch_add(onPage) + onPage > stated) damaged();
        }
        at += length;
    }
}

TJetFile::~TJetFile() = default;

QStringList TJetFile::tableNames() const {
    QStringList names;
    MdbHandle* mdb = libmdb_->mdb;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            names << QString::fromUtf8(entry->object_name);
    }
    return names;
}

void TJetFile::openTable(const QString& name) {
    MdbHandle* mdb = libmdb_->mdb;
    MdbCatalogEntry* found = nullptr;
    for (unsigned i = 0; i < mdb->num_catalog && !found; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry) &&
            QString::fromUtf8(entry->object_name).compare(name, Qt::CaseInsensitive) == 0)
            found = entry;
    }
    if (!found)
        throw EZeltoError(
            QStringLiteral("The table '%1' does not exist in the database").arg(name));

    const quint32 columnLimit = checkTableDefinition(found->table_pg);
    columns_.clear();
    if (libmdb_->table) mdb_free_tabledef(std::exchange(libmdb_->table, nullptr));
    MdbTableDef* table = mdb_read_table(found);
    if (!table) damaged();
    libmdb_->table = table;
    if (!mdb_read_columns(table)) damaged();
    libmdb_->shape = checkColumns(table, columnLimit);
    // A stated row count beyond what the pages can hold is damage, not a reason to reserve.
    if (table->num_rows > quint64(pageCount_) * kRowsPerPageLimit) damaged();
    checkUsageMap(table->usage_map, table->map_sz, pageCount_);
    checkUsageMap(table->free_usage_map, table->freemap_sz, pageCount_);

    for (unsigned i = 0; i < table->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        columns_.push_back(
            {QString::fromUtf8(col->name), col->col_type == MDB_TEXT, col->col_type == MDB_MEMO});
    }
}

int TJetFile::columnIndex(const QString& name) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

quint32 TJetFile::statedRowCount() const { return libmdb_->table->num_rows; }

// libmdb follows a table definition's usage maps without looking at them; an empty or
// unknown map would crash it. Returns the definition's limit on column numbers (deleted
// columns included), which no row's column count may pass.
quint32 TJetFile::checkTableDefinition(quint32 page) {
    MdbHandle* mdb = libmdb_->mdb;
    readPage(page);
    if (mdb->pg_buf[0] != kTableDefinitionPage) damaged();
    // The maximum column count comes just before the variable-column and column counts.
    const quint32 columnLimit = le16(mdb->pg_buf + mdb->fmt->tab_num_cols_offset - 4);
    const quint32 maps[] = {le32(mdb->pg_buf + mdb->fmt->tab_usage_map_offset),
                            le32(mdb->pg_buf + mdb->fmt->tab_free_map_offset)};
    for (quint32 pointer : maps) {
        if ((pointer >> 8) == 0 || (pointer >> 8) >= pageCount_) damaged();
        void* mapPage = nullptr;
        int start = 0;
        size_t size = 0;
        if (mdb_find_pg_row(mdb, int(pointer), &mapPage, &start, &size) != 0 ||
            size < kMinimumMapSize || size > size_t(pageSize_ - start))
            damaged();
        const unsigned char type = static_cast<const unsigned char*>(mapPage)[start];
        if (type != kInlineMap && type != kPageListMap) damaged();
    }
    return columnLimit;
}

void TJetFile::readPage(quint32 page) {
    if (page == 0 || page >= pageCount_ || mdb_read_pg(libmdb_->mdb, page) != pageSize_) damaged();
}

void TJetFile::decodeText(const unsigned char* bytes, int length, QString& out) const {
    if (header_.version == TJetHeader::Jet3) {
        // Jet 3 stores text in a code page; libmdb knows which.
        QByteArray utf8(length * 4 + 1, Qt::Uninitialized);
        const int n = mdb_unicode2ascii(libmdb_->mdb, reinterpret_cast<const char*>(bytes), length,
                                        utf8.data(), utf8.size());
        out = QString::fromUtf8(utf8.constData(), n);
        return;
    }
    out.resize(length);
    out.resize(decodeJet4Text(bytes, length, reinterpret_cast<char16_t*>(out.data())));
}

QStringView TJetFile::textView(const unsigned char* bytes, int length, QString& buffer) const {
    if (header_.version == TJetHeader::Jet3) {
        decodeText(bytes, length, buffer);
        return buffer;
    }
    if (buffer.size() < length) buffer.resize(length);
    return QStringView(buffer.constData(),
                       decodeJet4Text(bytes, length, reinterpret_cast<char16_t*>(buffer.data())));
}

void TJetFile::scanText(int column, const std::function<void(TRowLocation, QStringView)>& onRow) {
    scanText(column, 1,
             [&](int, TRowLocation location, QStringView text) { onRow(location, text); });
}

void TJetFile::scanText(int column, int parts, const TPartTextVisitor& onRow) {
    MdbTableDef* table = libmdb_->table;
    std::vector<unsigned> memos;
    for (unsigned i = 0; i < table->num_cols; ++i)
        if (columnAt(table, i)->col_type == MDB_MEMO) memos.push_back(i);
    std::vector<Parallel::TOwnLines<QString>> texts(std::max(parts, 1));
    forEachRow(
        table, libmdb_->shape, parts,
        [&](int part, TRowLocation location, const unsigned char* page, MdbTableDef* places) {
            const MdbColumn* col = columnAt(places, unsigned(column));
            const int start = col->cur_value_start;
            const int length = col->cur_value_len;
            if (start < 0 || length < 0 || start + length > pageSize_) damaged();
            for (unsigned memo : memos)
                checkMemoField(columnAt(places, memo), page, pageSize_, pageCount_);
            onRow(part, location, textView(page + start, length, texts[part].value));
        });
}

QByteArray TJetFile::memoBytes(const unsigned char* field, int length) {
    if (length < kMemoHeaderSize) return {};
    const quint32 word = le32(field);
    const quint32 stored = word & 0x00FFFFFF;
    const quint32 flags = word >> 24;
    if (flags == JetFormat::kMemoInline) {
        return QByteArray(reinterpret_cast<const char*>(field + kMemoHeaderSize),
                          length - kMemoHeaderSize);
    }
    MdbHandle* mdb = libmdb_->mdb;
    quint32 pointer = le32(field + 4);
    QByteArray out;
    out.reserve(stored);
    // Each piece must add something and the sum must stay within the stated length, so a
    // damaged chain that loops ends as damage instead of a hang.
    while (pointer != 0) {
        if ((pointer >> 8) == 0 || (pointer >> 8) >= pageCount_) damaged();
        void* page = nullptr;
        int start = 0;
        size_t size = 0;
        if (mdb_find_pg_row(mdb, int(pointer), &page, &start, &size) != 0) damaged();
        const auto* bytes = static_cast<const unsigned char*>(page) + start;
        if (start < 0 || size > size_t(pageSize_ - start)) damaged();
        if (flags == JetFormat::kMemoSingleRow) {
            out.append(reinterpret_cast<const char*>(bytes), qsizetype(size));
            break;
        }
        if (flags != JetFormat::kMemoChain || size <= 4 || out.size() + (size - 4) > stored)
            damaged();
        out.append(reinterpret_cast<const char*>(bytes + 4), qsizetype(size - 4));
        pointer = le32(bytes);
    }
    if (quint32(out.size()) != stored) damaged();
    return out;
}

QStringList TJetFile::readRow(TRowLocation location) {
    MdbTableDef* table = libmdb_->table;
    MdbHandle* mdb = libmdb_->mdb;
    readPage(location / kRowsPerPageLimit);
    const unsigned row = location % kRowsPerPageLimit;
    if (mdb->pg_buf[0] != kDataPage || le32(mdb->pg_buf + 4) != table->entry->table_pg ||
        row >= le16(mdb->pg_buf + mdb->fmt->row_count_offset) ||
        !crackRow(header_.version == TJetHeader::Jet4, table, libmdb_->shape, mdb->pg_buf,
                  pageSize_, row))
        throw EZeltoError(QStringLiteral("The record can no longer be read"));

    // The row's bytes, before memo pages pass through libmdb's buffers.
    const QByteArray page(reinterpret_cast<const char*>(mdb->pg_buf), pageSize_);
    const auto* pg = reinterpret_cast<const unsigned char*>(page.constData());
    QStringList values;
    QString text;
    for (unsigned i = 0; i < table->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        const int start = col->cur_value_start;
        const int length = col->cur_value_len;
        if (col->col_type == MDB_BOOL) {
            values << (length ? QStringLiteral("False") : QStringLiteral("True"));
            continue;
        }
        if (start < 0 || length < 0 || start + length > pageSize_) damaged();
        if (length == 0) {
            values << QString();
        } else if (col->col_type == MDB_TEXT) {
            decodeText(pg + start, length, text);
            values << text;
        } else if (col->col_type == MDB_MEMO) {
            const QByteArray bytes = memoBytes(pg + start, length);
            decodeText(reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()),
                       text);
            values << text;
        } else {
            memcpy(mdb->pg_buf, pg, pageSize_);
            char* s = col->col_type == MDB_NUMERIC
                          ? mdb_numeric_to_string(mdb, start, col->col_scale, col->col_prec)
                          : mdb_col_to_string(mdb, mdb->pg_buf, start, col->col_type, length);
            values << QString::fromUtf8(s ? s : "");
            g_free(s);
        }
    }
    return values;
}
