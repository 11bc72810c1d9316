#include "data/jetfile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "base/error.h"
#include "data/fileaccess.h"
#include "data/libmdb.h"
#include "data/parallel.h"

namespace {

using JetRows::damaged;
using JetRows::le16;
using JetRows::le32;
using JetRows::TPlace;
using JetRows::TRowShape;
using namespace JetFormat;

// Page 0, the free-page map and the system catalog's definition at least.
constexpr int kMinimumPages = 3;
constexpr size_t kMinimumMapSize = kInlineMapBitsOffset;
constexpr size_t kReadAheadPages = 32;
// Fewer pages than this in a part cost more in starting a thread than they save.
constexpr size_t kPagesPerPart = 64;

std::span<const std::uint8_t> bytesOf(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

MdbColumn* columnAt(MdbTableDef* table, unsigned index) {
    return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, index));
}

// Index of a column by name without regard to case; -1 when absent.
int columnNamed(MdbTableDef* table, const char* name) {
    for (unsigned i = 0; i < table->num_cols; ++i)
        if (g_ascii_strcasecmp(columnAt(table, i)->name, name) == 0) return int(i);
    return -1;
}

// What the table's rows must agree with: its columns, as libmdb read them from the definition,
// checked against each other.
TRowShape rowShape(MdbTableDef* table, quint32 columnLimit) {
    std::vector<JetRows::TColumn> columns;
    for (unsigned i = 0; i < table->num_cols; ++i) {
        const MdbColumn* col = columnAt(table, i);
        columns.push_back({col->col_type, col->col_size, col->is_fixed != 0, col->col_num,
                           col->fixed_offset, col->var_col_num});
    }
    return JetRows::checkColumns(std::move(columns), table->num_var_cols, columnLimit);
}

// libmdb cracks a Jet 3 row, into the table's columns, from its page buffer.
bool crackJet3Row(MdbTableDef* table, const TRowShape& shape, const unsigned char* page,
                  int pageSize, unsigned row, std::span<TPlace> places) {
    const JetRows::TRowSpan span = JetRows::checkJet3Row(shape, page, pageSize, row);
    if (span.deleted()) return false;
    if (!mdb_read_row(table, row)) damaged();
    for (unsigned i = 0; i < table->num_cols; ++i)
        places[i] = {columnAt(table, i)->cur_value_start, columnAt(table, i)->cur_value_len};
    JetRows::checkJet3Places(shape, page, span, places);
    return true;
}

// Sets one row's places; false for a deleted row.
bool crackRow(bool jet4, MdbTableDef* table, const TRowShape& shape, const unsigned char* page,
              int pageSize, unsigned row, std::span<TPlace> places) {
    return jet4 ? JetRows::crackJet4Row(shape, page, pageSize, row, places)
                : crackJet3Row(table, shape, page, pageSize, row, places);
}

// A usage map of the page-list kind names the pages holding its bitmaps; in a file cut short
// some of them lie past the end.
void checkUsageMap(const unsigned char* map, size_t size, qint64 pageCount) {
    if (!map || size == 0 || map[0] != kPageListMap) return;
    for (size_t at = kUsageMapStartOffset; at + 4 <= size; at += 4)
        if (le32(map + at) >= pageCount) damaged();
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

TJetFile::TJetFile(const QString& path, const QString& password)
    : path_(path), stamp_(TFileStamp::of(path)), libmdb_(new TLibmdb) {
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
    MdbHandle* mdb = libmdb_->mdb;
    if (FileAccess::size(mdb->f->stream) != size || mdb_read_pg(mdb, 0) != pageSize_ ||
        memcmp(mdb->pg_buf, page0.constData(), pageSize_) != 0)
        throw EZeltoError(QStringLiteral("The database file changed while being opened"));
    // The pages the file really holds: a sparse file's holes hold none. Where the file system
    // cannot tell, every page counts.
    heldPages_ = FileAccess::heldUnits(mdb->f->stream, size, pageSize_).value_or(pageCount_);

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
    catalog.table_pg = Catalog::kPage;
    snprintf(catalog.object_name, sizeof catalog.object_name, "%s", Catalog::kTable);
    const quint32 columnLimit = checkTableDefinition(Catalog::kPage);
    const std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> table(mdb_read_table(&catalog),
                                                                     mdb_free_tabledef);
    if (!table || !mdb_read_columns(table.get())) damaged();
    const TRowShape shape = rowShape(table.get(), columnLimit);
    const int id = columnNamed(table.get(), Catalog::kIdColumn);
    const int name = columnNamed(table.get(), Catalog::kNameColumn);
    const int type = columnNamed(table.get(), Catalog::kTypeColumn);
    const int flags = columnNamed(table.get(), Catalog::kFlagsColumn);
    if (id < 0 || name < 0 || type < 0 || flags < 0 ||
        columnAt(table.get(), name)->col_type != kTextColumn)
        damaged();
    const auto intValue = [&](int column, std::span<const TPlace> places,
                              const unsigned char* page) {
        return JetRows::intValue(columnAt(table.get(), column)->col_type, places[column], page,
                                 pageSize_);
    };

    mdb_free_catalog(mdb);
    mdb->catalog = g_ptr_array_new();
    mdb->num_catalog = 0;
    QString text;
    forEachRow(table.get(), shape, 1, 1,
               [&](int, TRowLocation, const unsigned char* page, std::span<const TPlace> places) {
                   if (intValue(type, places, page) != Catalog::kLocalTable) return;
                   const TPlace place = places[name];
                   JetRows::checkPlaceInPage(place, pageSize_);
                   decodeText(page + place.start, place.length, text);
                   auto* entry = static_cast<MdbCatalogEntry*>(g_malloc0(sizeof(MdbCatalogEntry)));
                   g_ptr_array_add(mdb->catalog, entry);
                   ++mdb->num_catalog;
                   entry->mdb = mdb;
                   snprintf(entry->object_name, sizeof entry->object_name, "%s",
                            text.toUtf8().constData());
                   entry->object_type = MDB_TABLE;
                   entry->table_pg = quint32(intValue(id, places, page)) & 0x00FFFFFF;
                   entry->flags = intValue(flags, places, page);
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
        addMarked(map + kInlineMapBitsOffset, size - kInlineMapBitsOffset,
                  le32(map + kUsageMapStartOffset));
    } else if (map[0] == kPageListMap) {
        const quint64 pagesPerBitmap = quint64(pageSize_ - kBitmapPageHeader) * 8;
        std::vector<quint32> bitmaps;
        for (size_t k = 0; kUsageMapStartOffset + 4 * (k + 1) <= size; ++k) {
            const quint32 bitmap = le32(map + kUsageMapStartOffset + 4 * k);
            if (bitmap == 0) continue;
            // Each bitmap covers pages of its own: one named twice is damage.
            if (std::find(bitmaps.begin(), bitmaps.end(), bitmap) != bitmaps.end()) damaged();
            bitmaps.push_back(bitmap);
            readPage(bitmap);
            addMarked(libmdb_->mdb->pg_buf + kBitmapPageHeader,
                      size_t(pageSize_ - kBitmapPageHeader), k * pagesPerBitmap);
        }
    } else {
        damaged();
    }
    return pages;
}

// Walks a table's rows in storage order as libmdb's row walk does. The pages come in runs
// straight from libmdb's file, as libmdb's own page reads cost a stat, a seek and a read each;
// an encrypted file's pages come through libmdb, which decrypts them. Jet 4 rows are cracked
// by JetRows, Jet 3 rows by libmdb. The rows must stay within the row count the definition
// states.
// Jet 4 pages read from the file are cracked in parts over the cores, each part a run of the
// pages; libmdb's page reads and row cracking share its one page buffer, so they go alone.
void TJetFile::forEachRow(S_MdbTableDef* table, const TRowShape& shape, int parts, int threads,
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
    std::atomic<int> next = 0;
    Parallel::run(std::clamp(threads, 1, used), [&](int, const std::atomic<bool>& failed) {
        for (int part; !failed && (part = next++) < used;) {
            const std::span<const quint32> slice(pages.data() + pages.size() * part / used,
                                                 pages.data() + pages.size() * (part + 1) / used);
            walkPages(table, shape, part, slice, found, failed, onRow);
        }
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
    const int rowCountOffset = layout().rowCountOffset;
    std::vector<unsigned char> run(throughLibmdb ? 0 : size_t(kReadAheadPages) * pageSize_);
    std::vector<TPlace> places(shape.columns.size());
    for (size_t at = 0; at < pages.size() && !failed;) {
        size_t length = 1;
        if (!throughLibmdb) {
            while (at + length < pages.size() && length < kReadAheadPages &&
                   pages[at + length] == pages[at] + length)
                ++length;
            if (!FileAccess::readAt(mdb->f->stream, run.data(), qint64(length) * pageSize_,
                                    qint64(pages[at]) * pageSize_))
                damaged();
        }
        for (size_t i = 0; i < length; ++i) {
            const quint32 pageNumber = pages[at + i];
            if (throughLibmdb) readPage(pageNumber);
            const unsigned char* page = throughLibmdb ? mdb->pg_buf : run.data() + i * pageSize_;
            // libmdb passes over pages of other kinds or owners that a map marks.
            if (page[0] != kDataPage || le32(page + DataPage::kOwnerOffset) != owner) continue;
            if (!jet4 && !throughLibmdb) {
                memcpy(mdb->pg_buf, page, pageSize_);
                mdb->cur_pg = pageNumber;  // libmdb skips reading the page it believes it holds
                page = mdb->pg_buf;
            }
            const unsigned rows = le16(page + rowCountOffset);
            quint64 onPage = 0;
            for (unsigned row = 0; row < rows; ++row) {
                // Deleted rows are passed over, as libmdb does.
                if (!crackRow(jet4, table, shape, page, pageSize_, row, places)) continue;
                if (row >= kRowsPerPageLimit) damaged();
                onRow(part, rowPointer(pageNumber, row), page, places);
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
    libmdb_->shape = rowShape(table, columnLimit);
    // A stated row count beyond what the pages can hold is damage, not a reason to reserve.
    if (table->num_rows > quint64(pageCount_) * kRowsPerPageLimit) damaged();
    checkUsageMap(table->usage_map, table->map_sz, pageCount_);
    checkUsageMap(table->free_usage_map, table->freemap_sz, pageCount_);

    for (unsigned i = 0; i < table->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        columns_.push_back({QString::fromUtf8(col->name), col->col_type == kTextColumn,
                            col->col_type == kMemoColumn});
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
    const TVersionLayout& at = layout();
    const quint32 columnLimit = le16(mdb->pg_buf + at.maxColumnsOffset);
    const quint32 maps[] = {le32(mdb->pg_buf + at.usedMapOffset),
                            le32(mdb->pg_buf + at.freeMapOffset)};
    for (quint32 pointer : maps) {
        JetRows::checkPointedPage(pointer, pageCount_);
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

const TVersionLayout& TJetFile::layout() const {
    return header_.version == TJetHeader::Jet4 ? kJet4Layout : kJet3Layout;
}

void TJetFile::readPage(quint32 page) {
    MdbHandle* mdb = libmdb_->mdb;
    if (page == 0 || page >= pageCount_) damaged();
    if (mdb_read_pg(mdb, page) != pageSize_) {
        // libmdb takes the page as read all the same: its next read of it would return
        // whatever the buffer holds.
        mdb->cur_pg = 0;
        damaged();
    }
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
    out.resize(JetRows::decodeJet4Text(bytes, length, reinterpret_cast<char16_t*>(out.data())));
}

QStringView TJetFile::textView(const unsigned char* bytes, int length, QString& buffer) const {
    if (header_.version == TJetHeader::Jet3) {
        decodeText(bytes, length, buffer);
        return buffer;
    }
    if (buffer.size() < length) buffer.resize(length);
    return QStringView(
        buffer.constData(),
        JetRows::decodeJet4Text(bytes, length, reinterpret_cast<char16_t*>(buffer.data())));
}

void TJetFile::scanText(int column, const std::function<void(TRowLocation, QStringView)>& onRow) {
    scanText(column, 1, 1,
             [&](int, TRowLocation location, QStringView text) { onRow(location, text); });
}

void TJetFile::scanText(int column, int parts, int threads, const TPartTextVisitor& onRow) {
    MdbTableDef* table = libmdb_->table;
    std::vector<unsigned> memos;
    for (unsigned i = 0; i < table->num_cols; ++i)
        if (columnAt(table, i)->col_type == kMemoColumn) memos.push_back(i);
    std::vector<Parallel::TOwnLines<QString>> texts(std::max(parts, 1));
    // A memo pointer moved onto another memo's long value would show that one's text.
    JetRows::TLongValueOwners owners(pageCount_);
    forEachRow(table, libmdb_->shape, parts, threads,
               [&](int part, TRowLocation location, const unsigned char* page,
                   std::span<const TPlace> places) {
                   const TPlace place = places[column];
                   JetRows::checkPlaceInPage(place, pageSize_);
                   for (unsigned memo : memos)
                       if (const quint32 pointer =
                               JetRows::checkMemoField(places[memo], page, pageSize_, pageCount_))
                           owners.claim(pointer);
                   onRow(part, location,
                         textView(page + place.start, place.length, texts[part].value));
               });
}

QByteArray TJetFile::memoBytes(const unsigned char* field, int length) {
    if (length < kMemoHeaderSize) return {};
    const JetRows::TMemoHeader memo = JetRows::memoHeader(field);
    if (memo.flags == kMemoInline) {
        return QByteArray(reinterpret_cast<const char*>(field + kMemoHeaderSize),
                          length - kMemoHeaderSize);
    }
    MdbHandle* mdb = libmdb_->mdb;
    quint32 pointer = memo.pointer;
    QByteArray out;
    out.reserve(memo.length);
    while (pointer != 0) {
        JetRows::checkPointedPage(pointer, pageCount_);
        void* page = nullptr;
        int start = 0;
        size_t size = 0;
        if (mdb_find_pg_row(mdb, int(pointer), &page, &start, &size) != 0) damaged();
        const auto* bytes = static_cast<const unsigned char*>(page) + start;
        if (start < 0 || size > size_t(pageSize_ - start)) damaged();
        if (memo.flags == kMemoSingleRow) {
            out.append(reinterpret_cast<const char*>(bytes), qsizetype(size));
            break;
        }
        JetRows::checkChainPiece(memo, size, size_t(out.size()));
        out.append(reinterpret_cast<const char*>(bytes + 4), qsizetype(size - 4));
        pointer = le32(bytes);
    }
    if (quint32(out.size()) != memo.length) damaged();
    return out;
}

QStringList TJetFile::readRow(TRowLocation location) {
    MdbTableDef* table = libmdb_->table;
    MdbHandle* mdb = libmdb_->mdb;
    readPage(location / kRowsPerPageLimit);
    const unsigned row = location % kRowsPerPageLimit;
    std::vector<TPlace> places(table->num_cols);
    if (mdb->pg_buf[0] != kDataPage ||
        le32(mdb->pg_buf + DataPage::kOwnerOffset) != table->entry->table_pg ||
        row >= le16(mdb->pg_buf + layout().rowCountOffset) ||
        !crackRow(header_.version == TJetHeader::Jet4, table, libmdb_->shape, mdb->pg_buf,
                  pageSize_, row, places))
        throw EZeltoError(QStringLiteral("The record can no longer be read"));

    // The row's bytes, before memo pages pass through libmdb's buffers.
    const QByteArray page(reinterpret_cast<const char*>(mdb->pg_buf), pageSize_);
    const auto* pg = reinterpret_cast<const unsigned char*>(page.constData());
    QStringList values;
    QString text;
    for (unsigned i = 0; i < table->num_cols; ++i) {
        const MdbColumn* col = columnAt(table, i);
        const auto [start, length] = places[i];
        if (col->col_type == kBooleanColumn) {
            values << (length ? QStringLiteral("False") : QStringLiteral("True"));
            continue;
        }
        JetRows::checkPlaceInPage(places[i], pageSize_);
        if (length == 0) {
            values << QString();
        } else if (col->col_type == kTextColumn) {
            decodeText(pg + start, length, text);
            values << text;
        } else if (col->col_type == kMemoColumn) {
            const QByteArray bytes = memoBytes(pg + start, length);
            decodeText(reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()),
                       text);
            values << text;
        } else {
            memcpy(mdb->pg_buf, pg, pageSize_);
            char* s = col->col_type == kNumericColumn
                          ? mdb_numeric_to_string(mdb, start, col->col_scale, col->col_prec)
                          : mdb_col_to_string(mdb, mdb->pg_buf, start, col->col_type, length);
            values << QString::fromUtf8(s ? s : "");
            g_free(s);
        }
    }
    return values;
}
