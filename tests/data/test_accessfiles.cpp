// Files made by real database engines (tests/data/access/README.md): header, password, text
// decoding and the clean failure of a dictionary open on a file without table "Zelto".
#include <QCryptographicHash>
#include <QFile>

#include "base/error.h"
#include "data/jetfile.h"
#include "tests/data/accessfiles.h"
#include "tests/data/storefixture.h"

namespace {

// An empty password means the file has none. The tables are compared as a whole list, so their
// order counts.
struct AccessFile {
    const char* name;
    const char* password;
    QStringList tables;
};

const AccessFile kFiles[] = {
    {"mdbreader_V2000_with-password.mdb", "password", {"Table1"}},
    {"ucanaccess_password.mdb", "ucanaccess", {}},
    {"mdbreader_V2000_no-password.mdb", "", {"Table1"}},
    {"jackcess_empty_template_V2000.mdb", "", {}},
    {"mdbreader_V1997_no-password.mdb", "", {"Table1", "Table2", "Table3", "Table4"}},
    {"mdbreader_V2003_with-password.mdb", "password", {"Table1"}},
    {"mdbreader_V2003_no-password.mdb", "", {"Table1"}},
    {"mdbreader_V2000_empty.mdb", "", {}},
    {"jackcessencrypt_db-enc.mdb", "", {"Table1"}},
    {"jackcess_adox_jet4.mdb", "", {}},
    {"jackcess_emptyJet4.mdb", "", {}},
    {"mdbtestdata_DateTestDatabase.mdb", "", {"DateTest"}},
};

// Taken before and after an open, to show that reading left the file's bytes as they were.
QByteArray digestOf(const QString& path) {
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256);
}

// Opens the table first, since the column index is looked up in the open table, then gathers the
// column's text in the order the scan reports it.
QStringList textColumn(TJetFile& file, const QString& table, const QString& column) {
    file.openTable(table);
    QStringList values;
    file.scanText(file.columnIndex(column),
                  [&](quint32, QStringView text) { values << text.toString(); });
    return values;
}

// Takes from the store fixture the path, configure() and the wired table that the last test opens;
// the other tests use TJetFile directly.
class AccessFileTest : public StoreTest {};

TEST_F(AccessFileTest, OpensWithTheStoredPasswordOnly) {
    for (const auto& f : kFiles) {
        SCOPED_TRACE(f.name);
        const QString file = accessFile(QString::fromUtf8(f.name));
        const QByteArray before = digestOf(file);
        TJetFile opened(file, QString::fromUtf8(f.password));
        EXPECT_EQ(opened.tableNames(), f.tables);
        // Tries nothing, a different case, one letter short and another word. For "password" the
        // first three are near misses, so a comparison that ignores case or stops early would be
        // caught.
        if (*f.password) {
            for (const char* wrong : {"", "Password", "passwor", "wrong"})
                EXPECT_THROW(TJetFile(file, QString::fromUtf8(wrong)), EZeltoError) << wrong;
        } else {
            // Without a stored password, whatever the caller gives is accepted.
            EXPECT_NO_THROW(TJetFile(file, QStringLiteral("anything")));
        }
        EXPECT_EQ(digestOf(file), before);
    }
}

TEST_F(AccessFileTest, ReadsTextAndMemosAsTheEngineWroteThem) {
    const QStringList oneTwoThree = {"One", "Two", "Three"};
    for (const char* name :
         {"mdbreader_V2000_no-password.mdb", "mdbreader_V2003_no-password.mdb"}) {
        // The table is listed as "Table1" and its column is read below as "Data"; the other case
        // here checks that both lookups ignore case.
        TJetFile file(accessFile(QString::fromUtf8(name)), QString());
        EXPECT_EQ(textColumn(file, QStringLiteral("table1"), QStringLiteral("DATA")), oneTwoThree)
            << name;
    }
    TJetFile withPassword(accessFile(QStringLiteral("mdbreader_V2000_with-password.mdb")),
                          QStringLiteral("password"));
    EXPECT_EQ(textColumn(withPassword, QStringLiteral("Table1"), QStringLiteral("Data")),
              oneTwoThree);

    // This file opens with an empty password although its name says it is encrypted, so correct
    // text shows that its pages were decoded.
    TJetFile encrypted(accessFile(QStringLiteral("jackcessencrypt_db-enc.mdb")), QString());
    EXPECT_EQ(textColumn(encrypted, QStringLiteral("Table1"), QStringLiteral("col1")),
              QStringList({"hello", "world"}));

    // The older format takes the same path through openTable and scanText, and the header must
    // report it as Jet3.
    TJetFile jet3(accessFile(QStringLiteral("mdbreader_V1997_no-password.mdb")), QString());
    EXPECT_EQ(jet3.header().version, TJetHeader::Jet3);
    EXPECT_EQ(textColumn(jet3, QStringLiteral("Table1"), QStringLiteral("A")),
              QStringList({"a", "abcdefg"}));

    TJetFile dates(accessFile(QStringLiteral("mdbtestdata_DateTestDatabase.mdb")), QString());
    dates.openTable(QStringLiteral("DateTest"));
    // The scan hands out a location for each row, which readRow later takes to fetch that row's
    // fields. Six rows are required before front() is used.
    std::vector<quint32> rows;
    dates.scanText(dates.columnIndex(QStringLiteral("ShortTextCol")),
                   [&](quint32 location, QStringView) { rows.push_back(location); });
    ASSERT_EQ(rows.size(), 6u);
    const QStringList first = dates.readRow(rows.front());
    // readRow gives the fields in columnIndex order. value() yields an empty string for an index
    // outside the list, so a missing field fails the comparison and does not crash.
    EXPECT_EQ(first.value(dates.columnIndex(QStringLiteral("LongTextCol"))),
              QStringLiteral("Hello"));
    // A numeric column comes back as text as well.
    EXPECT_EQ(first.value(dates.columnIndex(QStringLiteral("IDCol"))), QStringLiteral("1"));
}

TEST_F(AccessFileTest, TheDictionaryTableFailsToOpenCleanly) {
    for (const auto& f : kFiles) {
        // Asks for the missing "Zelto", then for "Table1" where the file lists tables. Most of
        // those files do have it, so an existing table of another shape must be refused too. A
        // file without tables tries "Zelto" twice.
        for (const char* table : {"Zelto", f.tables.isEmpty() ? "Zelto" : "Table1"}) {
            SCOPED_TRACE(std::string(f.name) + " " + table);
            path = accessFile(QString::fromUtf8(f.name));
            configure(QString::fromUtf8(f.password));
            dbdata.setTableName(QString::fromUtf8(table));
            const QByteArray before = digestOf(path);
            // Cleared after the setup, so that only what Open() sends is counted.
            notifications = 0;
            EXPECT_THROW(dbdata.Open(), EZeltoError);
            EXPECT_FALSE(dbdata.Active());
            EXPECT_EQ(notifications, 0);
            EXPECT_EQ(digestOf(path), before);
        }
    }
}

}  // namespace
