// The store walks a table's pages itself; libmdb's own row walk is the yardstick: the same
// rows, in the same order, with the same text, on files from real engines and from the maker.
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>

#include <QFile>

#include "data/jetfile.h"
#include "tests/data/accessfiles.h"
#include "tests/data/dictionaryfile.h"
#include "tests/data/storefixture.h"

namespace {

struct TRow {
    quint32 location;
    QString text;
    bool operator==(const TRow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TRow& row) {
    return out << row.location << " " << row.text.toStdString();
}

std::vector<TRow> libmdbRows(const QString& path, const QString& table, const QString& column) {
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE)) throw std::runtime_error("libmdb cannot open");
    MdbTableDef* def = mdb_read_table_by_name(mdb, table.toUtf8().data(), MDB_TABLE);
    if (!def || !mdb_read_columns(def)) throw std::runtime_error("libmdb cannot read the table");
    std::vector<char> value(mdb->bind_size);
    int length = 0;
    mdb_bind_column_by_name(def, column.toUtf8().data(), value.data(), &length);
    std::vector<TRow> rows;
    mdb_rewind_table(def);
    while (mdb_fetch_row(def))
        rows.push_back(
            {def->cur_phys_pg * 256 + (def->cur_row - 1), QString::fromUtf8(value.data(), length)});
    mdb_free_tabledef(def);
    mdb_close(mdb);
    return rows;
}

std::vector<TRow> storeRows(TJetFile& file, const QString& table, const QString& column) {
    file.openTable(table);
    std::vector<TRow> rows;
    file.scanText(file.columnIndex(column), [&](quint32 location, QStringView text) {
        rows.push_back({location, text.toString()});
    });
    return rows;
}

// Every text column of every user table.
void expectSameWalks(const QString& path, const QString& password) {
    TJetFile file(path, password);
    for (const QString& table : file.tableNames()) {
        file.openTable(table);
        const auto columns = file.columns();
        for (const auto& column : columns) {
            if (!column.isText) continue;
            SCOPED_TRACE((table + " " + column.name).toStdString());
            EXPECT_EQ(storeRows(file, table, column.name), libmdbRows(path, table, column.name));
        }
    }
}

TEST(RowWalk, FilesFromRealEnginesGiveLibmdbsRows) {
    const std::pair<const char*, const char*> files[] = {
        {"mdbreader_V2000_with-password.mdb", "password"},
        {"mdbreader_V2000_no-password.mdb", ""},
        {"mdbreader_V1997_no-password.mdb", ""},
        {"mdbreader_V2003_with-password.mdb", "password"},
        {"mdbreader_V2003_no-password.mdb", ""},
        {"jackcessencrypt_db-enc.mdb", ""},
        {"mdbtestdata_DateTestDatabase.mdb", ""},
    };
    for (const auto& [name, password] : files) {
        SCOPED_TRACE(name);
        expectSameWalks(accessFile(QString::fromUtf8(name)), QString::fromUtf8(password));
    }
}

TEST(RowWalk, DictionariesGiveLibmdbsRows) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Zelto.Mdb"));
    // Small enough for an inline page map, and large enough for a map of bitmap pages, with
    // meanings inline and on long-value pages between the data pages.
    for (int count : {3, 20000}) {
        SCOPED_TRACE(count);
        std::vector<TTestEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back({QStringLiteral("sözcük%1").arg(i * 7919 % count),
                               QString(i % 5 == 0 ? 3000 : 40, QChar(u'a' + i % 26))});
        writeDictionary(path, entries);
        expectSameWalks(path, QString());
    }
}

}  // namespace
