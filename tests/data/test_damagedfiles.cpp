// Damaged dictionaries read as the window reads them: each must fail, at open or when its
// damaged row is read, and no value shown may differ from the one written. The fixed set in
// tests/data/damaged comes from make_damaged.py there; sparse files too large to keep are
// made by the same script on the spot.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "base/error.h"
#include "data/jetfile.h"
#include "data/jetformat.h"
#include "tests/data/accessfiles.h"
#include "tests/data/storefixture.h"

namespace {

const QString kDamaged = QStringLiteral(ZELTO_SOURCE_DIR "/tests/data/damaged/");
const QString kScript = QStringLiteral(ZELTO_SOURCE_DIR "/tests/data/make_damaged.py");
const QString kDamagedMessage = QStringLiteral("The database file is damaged");

std::vector<TTestEntry> writtenEntries() {
    QFile file(kDamaged + QStringLiteral("entries.tsv"));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no entries.tsv");
    std::vector<TTestEntry> entries;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        entries.push_back({line.section(u'\t', 0, 0), line.section(u'\t', 1)});
    return entries;
}

class DamagedFilesTest : public StoreTest {
protected:
    enum class TOutcome { Correct, FailedAtOpen, FailedAtRead, WrongData };

    // Opens the file and reads every row: what the user would meet.
    TOutcome readBack(const QString& file) {
        MyConnection.setDataSource(file);
        dbdata.Close();
        try {
            dbdata.Open();
        } catch (const EZeltoError&) {
            EXPECT_FALSE(dbdata.Active());
            return TOutcome::FailedAtOpen;
        }
        if (dbdata.RecordCount() != int(entries.size())) return TOutcome::WrongData;
        TOutcome outcome = TOutcome::Correct;
        for (int row = 0; row < dbdata.RecordCount(); ++row) {
            dbdata.MoveTo(row);
            try {
                if (dbdata.FieldByName(QStringLiteral("KELIME")) != entries[row].headword ||
                    dbdata.FieldByName(QStringLiteral("ANLAMI")) != entries[row].meaning ||
                    dbdata.FieldByName(QStringLiteral("OTO_NUM")) != QString::number(row + 1))
                    return TOutcome::WrongData;
            } catch (const EZeltoError& e) {
                EXPECT_EQ(e.message(), kDamagedMessage);
                outcome = TOutcome::FailedAtRead;
            }
        }
        return outcome;
    }

    const std::vector<TTestEntry> entries = writtenEntries();
};

// The sound dictionary as the maker wrote it, with its text compressed and with its pages
// encoded: the copies the faults are made in.
bool isSound(const QString& name) { return name.startsWith(QStringLiteral("base")); }

TEST_F(DamagedFilesTest, TheUndamagedDictionariesReadBack) {
    const QStringList files =
        QDir(kDamaged).entryList({QStringLiteral("base*.mdb")}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 3);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(readBack(kDamaged + name), TOutcome::Correct);
    }
}

TEST_F(DamagedFilesTest, EveryFaultFailsAndNoneShowsWrongData) {
    const QStringList files =
        QDir(kDamaged).entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Name);
    ASSERT_GT(files.size(), 70);
    for (const QString& name : files) {
        if (isSound(name)) continue;
        SCOPED_TRACE(name.toStdString());
        const TOutcome outcome = readBack(kDamaged + name);
        EXPECT_NE(outcome, TOutcome::WrongData);
        EXPECT_NE(outcome, TOutcome::Correct);
        // Only a long value is followed when its row is read; everything else is found at open.
        EXPECT_EQ(outcome == TOutcome::FailedAtRead, name.startsWith(QStringLiteral("memo-")));
    }
}

TEST_F(DamagedFilesTest, ADeletedRowIsPassedOverNotTakenForDamage) {
    // The first data page follows the table definition; its rows are packed from the end.
    QByteArray bytes = fileBytes(kDamaged + QStringLiteral("base.mdb"));
    constexpr int kFirstDataPage = 5 * 4096;
    ASSERT_EQ(bytes.mid(kFirstDataPage, 2), QByteArray("\x01\x01", 2));
    const int row = 10;
    const int offsetHighByte = kFirstDataPage + 14 + 2 * row + 1;  // its flags: 0x40 deleted
    bytes[offsetHighByte] = char(bytes[offsetHighByte] | 0x40);
    bytes[4 * 4096 + 16] = char(bytes[4 * 4096 + 16] - 1);  // the table's row count
    writeFileBytes(path, bytes);
    dbdata.Open();
    ASSERT_EQ(dbdata.RecordCount(), int(entries.size()) - 1);
    dbdata.MoveTo(row);
    EXPECT_EQ(current(), entries[row + 1].headword);
    EXPECT_EQ(dbdata.FieldByName(QStringLiteral("ANLAMI")), entries[row + 1].meaning);
}

TEST_F(DamagedFilesTest, SparseFilesWhoseMapNamesMorePagesThanTheyHoldFailToOpen) {
    // 2.2 GB, the map naming one all-ones bitmap page 17 times, or 17 such pages.
    for (const QStringList& how : {QStringList(), QStringList{QStringLiteral("--distinct")}}) {
        SCOPED_TRACE(how.join(u' ').toStdString());
        const QString file = dir.filePath(QStringLiteral("sparse.mdb"));
        QProcess script;
        script.start(kScript, QStringList{QStringLiteral("--sparse-map")} + how +
                                  QStringList{kDamaged + QStringLiteral("base.mdb"), file,
                                              QStringLiteral("17")});
        ASSERT_TRUE(script.waitForFinished(60000));
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        EXPECT_GT(QFileInfo(file).size(), Q_INT64_C(2) << 30);
        EXPECT_EQ(readBack(file), TOutcome::FailedAtOpen);
        QFile::remove(file);
    }
}

// Jet 3 rows, cracked by libmdb, must agree with the definition too: a real engine's file
// with one count or offset of a row changed.
TEST(DamagedJet3File, ARowWhoseCountsOrOffsetsDisagreeIsDamage) {
    const QString fixture = accessFile(QStringLiteral("mdbreader_V1997_no-password.mdb"));
    const QByteArray good = fileBytes(fixture);
    // Table1's rows are on page 31; row 1 ends where row 0 starts. Row offsets follow the
    // row count at 8.
    const int page = 31 * 2048;
    const auto le16 = [&](int at) { return quint8(good[at]) | quint8(good[at + 1]) << 8; };
    const int start = page + (le16(page + 12) & 0x1FFF);
    const int end = page + (le16(page + 10) & 0x1FFF);
    const int maskBytes = (quint8(good[start]) + 7) / 8;
    const std::pair<const char*, int> fields[] = {
        {"column count", start},
        {"variable-column count", end - maskBytes - 1},
        {"first variable offset", end - maskBytes - 2},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("jet3.mdb"));
    const auto scan = [&] {
        TJetFile file(path, QString());
        file.openTable(QStringLiteral("Table1"));
        int rows = 0;
        file.scanText(0, [&](TJetFile::TRowLocation, QStringView) { ++rows; });
        return rows;
    };
    writeFileBytes(path, good);
    ASSERT_EQ(scan(), 2);
    for (const auto& [field, at] : fields) {
        SCOPED_TRACE(field);
        QByteArray bytes = good;
        bytes[at] = char(bytes[at] + 1);
        writeFileBytes(path, bytes);
        EXPECT_THROW(scan(), EZeltoError);
    }
}

// A page read past the end of the file fails, yet libmdb notes the page as the one its buffer
// holds, which still holds the page read before: every later read of it must fail too, not
// give that page's rows. Cut in place, before the last row's page, under the open file.
TEST(DamagedFileRead, AfterAFailedPageReadTheBufferIsNotTrusted) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Zelto.Mdb"));
    writeDictionary(path, manyEntries());
    TJetFile file(path, QString());
    file.openTable(QStringLiteral("Zelto"));
    std::vector<TJetFile::TRowLocation> locations;
    file.scanText(
        file.columnIndex(QStringLiteral("KELIME")),
        [&](TJetFile::TRowLocation location, QStringView) { locations.push_back(location); });
    const quint32 lastPage = locations.back() / JetFormat::kRowsPerPageLimit;
    ASSERT_LT(locations.front() / JetFormat::kRowsPerPageLimit, lastPage - 1);
    const QStringList first = file.readRow(locations.front());
    QFile cut(path);
    ASSERT_TRUE(cut.resize(qint64(lastPage - 1) * 4096));
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_THROW(file.readRow(locations.back()), EZeltoError);
    }
    EXPECT_EQ(file.readRow(locations.front()), first);
}

// The store benchmark asks libmdb about a file only once the store has read it: libmdb's
// catalog reader loops on this Jet 3 file cut short, printing warnings without end.
TEST(StoreBenchmark, RefusesAFileTheStoreRefusesBeforeAskingLibmdb) {
    const QString fixture = accessFile(QStringLiteral("mdbreader_V1997_no-password.mdb"));
    QTemporaryDir dir;
    const QString cut = dir.filePath(QStringLiteral("cut.mdb"));
    writeFileBytes(cut, fileBytes(fixture).left(46 * 2048));
    QProcess bench;
    bench.start(QStringLiteral(ZELTO_BIN_DIR "/zelto-bench-store"), {cut});
    ASSERT_TRUE(bench.waitForFinished(60000));
    EXPECT_EQ(bench.exitCode(), 1);
    EXPECT_TRUE(bench.readAllStandardOutput().startsWith("refused_ms: "));
    EXPECT_LT(bench.readAllStandardError().size(), 200);
}

}  // namespace
