#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "data/filestamp.h"
#include "data/jetformat.h"
#include "data/jetheader.h"
#include "data/jetrows.h"

// One Jet database file opened read-only through libmdb, with one of its tables selected.
// Everything libmdb would trust blindly is checked first: the header, the page layout, the
// password, the table definition, and the row count a scan must reach. Every failure throws
// EZeltoError; the password never appears in a message.
class TJetFile {
public:
    // Where a row lives: a Jet row pointer (JetFormat::rowPointer).
    using TRowLocation = quint32;

    struct TColumn {
        QString name;
        bool isText;  // a (short) text field, not a memo
        bool isMemo;
    };

    TJetFile(const QString& path, const QString& password);
    ~TJetFile();
    TJetFile(const TJetFile&) = delete;
    TJetFile& operator=(const TJetFile&) = delete;

    const TJetHeader& header() const { return header_; }
    const QString& path() const { return path_; }
    // The file's state on disk before it was opened: any change since shows against it.
    const TFileStamp& stamp() const { return stamp_; }
    QStringList tableNames() const;

    // Selects a user table by name (without regard to case).
    void openTable(const QString& name);
    const std::vector<TColumn>& columns() const { return columns_; }
    // Index of a column by name without regard to case, -1 when absent.
    int columnIndex(const QString& name) const;
    // The row count the table definition states.
    quint32 statedRowCount() const;

    // Visits every row in storage order with its location and the text of one text column.
    // Throws when the rows found differ from the stated row count (a damaged file).
    void scanText(int column, const std::function<void(TRowLocation, QStringView)>& onRow);
    // The same in at most `parts` parts over at most `threads` threads, each thread taking
    // the next part when done with one, so that a thread slowed by others on its core holds
    // up less: each part is a run of the table's pages with its rows in storage order, every
    // row of a part before those of the next; the parts on different threads run at once.
    // Some parts may have no rows.
    using TPartTextVisitor = std::function<void(int part, TRowLocation, QStringView)>;
    void scanText(int column, int parts, int threads, const TPartTextVisitor& onRow);
    // Every column of one row as text; memos whole.
    QStringList readRow(TRowLocation location);

private:
    struct TLibmdb;
    void readCatalog();
    std::vector<quint32> mappedPages(const unsigned char* map, size_t size);
    // Called with each row's part, location and the page holding it, and its columns' places,
    // which the part keeps for its next row.
    using TRowVisitor = std::function<void(int part, TRowLocation, const unsigned char* page,
                                           std::span<const JetRows::TPlace> places)>;
    void forEachRow(struct S_MdbTableDef* table, const JetRows::TRowShape& shape, int parts,
                    int threads, const TRowVisitor& onRow);
    // One part's pages, the rows found added to `found`; ends early when `failed` is set.
    void walkPages(struct S_MdbTableDef* table, const JetRows::TRowShape& shape, int part,
                   std::span<const quint32> pages, std::atomic<quint64>& found,
                   const std::atomic<bool>& failed, const TRowVisitor& onRow);
    void readPage(quint32 page);
    const JetFormat::TVersionLayout& layout() const;
    quint32 checkTableDefinition(quint32 page);
    QByteArray memoBytes(const unsigned char* field, int length);
    void decodeText(const unsigned char* bytes, int length, QString& out) const;
    // The same kept in buffer, which keeps its room for the next text.
    QStringView textView(const unsigned char* bytes, int length, QString& buffer) const;

    QString path_;
    TFileStamp stamp_;
    TJetHeader header_;
    int pageSize_ = 0;
    qint64 pageCount_ = 0;
    qint64 heldPages_ = 0;  // pages not in a hole of a sparse file
    std::unique_ptr<TLibmdb> libmdb_;
    std::vector<TColumn> columns_;
};
