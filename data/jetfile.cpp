#include "data/jetfile.h"

// libmdb's header includes glib inside extern "C"; glib must come first.
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <bit>
#include <cstring>
#include <utility>

#include "base/error.h"
#include "data/jetformat.h"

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

// Cracks one row of a Jet 4 data page from the format's layout, leaving each column's place
// in cur_value_start and cur_value_len as libmdb's row reader does (for a yes/no column, its
// null flag in cur_value_len). The row: the column count, the fixed columns; from its end
// the null mask, the variable-column count, their offsets in reverse and the end of data.
// False for a row libmdb passes over: deleted, empty, or with places that do not fit.
bool crackJet4Row(MdbTableDef* table, const unsigned char* page, int pageSize, unsigned row) {
    constexpr unsigned kRowCountOffset = 12;
    constexpr unsigned kMaxRow = 1000;
    constexpr quint32 kOffsetMask = 0x1FFF;
    constexpr quint32 kDeletedFlag = 0x4000;
    const unsigned size = unsigned(pageSize);
    if (row > kMaxRow || kRowCountOffset + 4 + 2 * row > size) return false;
    const quint32 entry = le16(page + kRowCountOffset + 2 + 2 * row);
    const quint32 start = entry & kOffsetMask;
    const quint32 end = row == 0 ? size : le16(page + kRowCountOffset + 2 * row) & kOffsetMask;
    if ((entry & kDeletedFlag) || start >= end || end > size || start + 2 > end) return false;
    const quint32 last = end - 1;
    const quint32 columns = le16(page + start);
    const quint32 maskBytes = (columns + 7) / 8;
    if (maskBytes + 1 >= last) return false;
    const unsigned char* nullMask = page + last - maskBytes + 1;
    quint32 variables = 0;
    const unsigned char* offsets = nullptr;  // offset i at offsets - 2 * i
    if (table->num_var_cols > 0) {
        variables = le16(page + last - maskBytes - 1);
        if (maskBytes + 3 + variables * 2 + 2 > last) return false;
        offsets = page + last - maskBytes - 3;
    }
    const quint32 fixedInRow = columns - variables;
    quint32 fixedFound = 0;
    for (unsigned i = 0; i < table->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        const unsigned byte = unsigned(col->col_num) / 8;
        bool present = byte < maskBytes && (nullMask[byte] >> (col->col_num % 8) & 1);
        qint64 at = 0;
        qint64 length = 0;
        if (col->is_fixed && fixedFound < fixedInRow) {
            at = start + 2 + col->fixed_offset;
            length = col->col_size;
            ++fixedFound;
        } else if (!col->is_fixed && col->var_col_num < variables) {
            const quint32 from = le16(offsets - 2 * col->var_col_num);
            at = start + from;
            length = qint64(le16(offsets - 2 * (col->var_col_num + 1))) - from;
        } else {
            present = false;
        }
        if (at + length < 0 || at + length > qint64(end)) return false;
        if (col->col_type == MDB_BOOL) {
            col->cur_value_start = 0;
            col->cur_value_len = !present;
        } else {
            const bool value = present && length != 0;
            col->cur_value_start = value ? int(at) : 0;
            col->cur_value_len = value ? int(length) : 0;
        }
    }
    return true;
}

// A usage map of the page-list kind names the pages holding its bitmaps; in a file cut short
// some of them lie past the end.
void checkUsageMap(const unsigned char* map, size_t size, qint64 pageCount) {
    if (!map || size == 0 || map[0] != kPageListMap) return;
    for (size_t at = 1; at + 4 <= size; at += 4)
        if (le32(map + at) >= pageCount) damaged();
}

}  // namespace

struct TJetFile::TLibmdb {
    MdbHandle* mdb = nullptr;
    MdbTableDef* table = nullptr;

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

    checkTableDefinition(kCatalogPage);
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
    const std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> table(mdb_read_table(&catalog),
                                                                     mdb_free_tabledef);
    if (!table || !mdb_read_columns(table.get()) || table->num_cols == 0) damaged();
    MdbColumn* id = columnNamed(table.get(), "Id");
    MdbColumn* name = columnNamed(table.get(), "Name");
    MdbColumn* type = columnNamed(table.get(), "Type");
    MdbColumn* flags = columnNamed(table.get(), "Flags");
    if (!id || !name || !type || !flags || name->col_type != MDB_TEXT) damaged();

    mdb_free_catalog(mdb);
    mdb->catalog = g_ptr_array_new();
    mdb->num_catalog = 0;
    QString text;
    forEachRow(table.get(), [&](TRowLocation, const unsigned char* page) {
        if (intValue(type, page, pageSize_) != MDB_TABLE) return;
        const int start = name->cur_value_start;
        const int length = name->cur_value_len;
        if (start < 0 || length < 0 || start + length > pageSize_) damaged();
        decodeText(page + start, length, text);
        auto* entry = static_cast<MdbCatalogEntry*>(g_malloc0(sizeof(MdbCatalogEntry)));
        g_ptr_array_add(mdb->catalog, entry);
        ++mdb->num_catalog;
        entry->mdb = mdb;
        snprintf(entry->object_name, sizeof entry->object_name, "%s", text.toUtf8().constData());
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
    const auto addMarked = [&](const unsigned char* bits, size_t bytes, quint64 first) {
        for (size_t i = 0; i < bytes; ++i) {
            for (unsigned byte = bits[i]; byte != 0; byte &= byte - 1) {
                const quint64 page = first + i * 8 + std::countr_zero(byte);
                if (page >= quint64(pageCount_)) damaged();
                if (page != 0) pages.push_back(quint32(page));
            }
        }
    };
    if (map[0] == kInlineMap) {
        addMarked(map + kMinimumMapSize, size - kMinimumMapSize, le32(map + 1));
    } else if (map[0] == kPageListMap) {
        const quint64 pagesPerBitmap = quint64(pageSize_ - 4) * 8;
        for (size_t k = 0; 1 + 4 * (k + 1) <= size; ++k) {
            const quint32 bitmap = le32(map + 1 + 4 * k);
            if (bitmap == 0) continue;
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
void TJetFile::forEachRow(S_MdbTableDef* table, const TRowVisitor& onRow) {
    MdbHandle* mdb = libmdb_->mdb;
    if (table->num_rows > quint64(pageCount_) * kRowsPerPageLimit) damaged();
    const std::vector<quint32> pages = mappedPages(table->usage_map, table->map_sz);
    const quint32 stated = table->num_rows;
    const quint32 owner = table->entry->table_pg;
    const bool throughLibmdb = mdb->f->db_key != 0;
    const bool jet4 = header_.version == TJetHeader::Jet4;
    const int fd = fileno(mdb->f->stream);
    std::vector<unsigned char> run(throughLibmdb ? 0 : size_t(kReadAheadPages) * pageSize_);
    quint32 found = 0;
    for (size_t at = 0; at < pages.size();) {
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
            for (unsigned row = 0; row < rows; ++row) {
                // Deleted or unreadable rows are passed over, as libmdb does.
                if (jet4 ? !crackJet4Row(table, page, pageSize_, row) : !mdb_read_row(table, row))
                    continue;
                if (++found > stated || row >= kRowsPerPageLimit) damaged();
                onRow(pageNumber * kRowsPerPageLimit + row, page);
            }
        }
        at += length;
    }
    if (found != stated) damaged();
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

    checkTableDefinition(found->table_pg);
    columns_.clear();
    if (libmdb_->table) mdb_free_tabledef(std::exchange(libmdb_->table, nullptr));
    MdbTableDef* table = mdb_read_table(found);
    if (!table) damaged();
    libmdb_->table = table;
    if (!mdb_read_columns(table) || table->num_cols == 0) damaged();
    // A stated row count beyond what the pages can hold is damage, not a reason to reserve.
    if (table->num_rows > quint64(pageCount_) * kRowsPerPageLimit) damaged();
    checkUsageMap(table->usage_map, table->map_sz, pageCount_);
    checkUsageMap(table->free_usage_map, table->freemap_sz, pageCount_);

    for (unsigned i = 0; i < table->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        columns_.push_back({QString::fromUtf8(col->name), col->col_type == MDB_TEXT});
    }
}

int TJetFile::columnIndex(const QString& name) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

quint32 TJetFile::statedRowCount() const { return libmdb_->table->num_rows; }

// libmdb follows a table definition's usage maps without looking at them; an empty or
// unknown map would crash it.
void TJetFile::checkTableDefinition(quint32 page) {
    MdbHandle* mdb = libmdb_->mdb;
    readPage(page);
    if (mdb->pg_buf[0] != kTableDefinitionPage) damaged();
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
}

void TJetFile::readPage(quint32 page) {
    if (page == 0 || page >= pageCount_ || mdb_read_pg(libmdb_->mdb, page) != pageSize_) damaged();
}

void TJetFile::decodeText(const unsigned char* bytes, int length, QString& out) const {
    out.resize(0);
    if (header_.version == TJetHeader::Jet3) {
        // Jet 3 stores text in a code page; libmdb knows which.
        QByteArray utf8(length * 4 + 1, Qt::Uninitialized);
        const int n = mdb_unicode2ascii(libmdb_->mdb, reinterpret_cast<const char*>(bytes), length,
                                        utf8.data(), utf8.size());
        out = QString::fromUtf8(utf8.constData(), n);
        return;
    }
    // UTF-16LE, or after FF FE the engine's compression: single bytes standing for
    // U+0000..U+00FF, a 00 byte switching to and from two-byte units.
    out.resize(length);
    char16_t* units = reinterpret_cast<char16_t*>(out.data());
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
    out.resize(n);
}

void TJetFile::scanText(int column, const std::function<void(TRowLocation, QStringView)>& onRow) {
    MdbTableDef* table = libmdb_->table;
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, column));
    QString text;
    std::vector<MdbColumn*> memos;
    for (unsigned i = 0; i < table->num_cols; ++i) {
        auto* c = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        if (c->col_type == MDB_MEMO) memos.push_back(c);
    }
    forEachRow(table, [&](TRowLocation location, const unsigned char* page) {
        const int start = col->cur_value_start;
        const int length = col->cur_value_len;
        if (start < 0 || length < 0 || start + length > pageSize_) damaged();
        for (const MdbColumn* memo : memos) checkMemoField(memo, page, pageSize_, pageCount_);
        decodeText(page + start, length, text);
        onRow(location, text);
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
    if (mdb->pg_buf[0] != kDataPage || le32(mdb->pg_buf + 4) != table->entry->table_pg ||
        !mdb_read_row(table, location % kRowsPerPageLimit))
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
