/*
 * Damages a good dictionary in many ways and checks that the store either refuses it with
 * EZeltoError or shows the whole table. SetUp writes the sample and keeps its bytes in good; a
 * test alters a copy, writes it to path and calls one of two helpers. expectOpenFails is for
 * damage that must be noticed, expectNoPartialTable for damage that may pass. The last test uses a
 * larger file and compares a scan in one part with a scan in eight.
 */
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "base/error.h"
#include "data/jetfile.h"
#include "tests/data/storefixture.h"

namespace {

// The unit in which the tests cut files and address damage: page n starts at byte n * kPage.
constexpr int kPage = 4096;
// Also the record count a damaged file must still show if it opens at all.
constexpr int kEntries = 300;

// A dictionary whose meanings need every memo layout: inline, one LVAL row, LVAL chains.
std::vector<TTestEntry> sampleEntries() {
    std::vector<TTestEntry> entries;
    for (int i = 0; i < kEntries; ++i) {
        // The lengths take turns: entry 0 has 20 letters, entry 1 has 1500 and entry 2 has 5000,
        // each followed by one "ğ". A hundred entries fall to each length.
        const int length = i % 3 == 0 ? 20 : i % 3 == 1 ? 1500 : 5000;
        entries.push_back({QStringLiteral("sözcük%1").arg(i),
                           QString(length, QChar(u'a' + i % 26)) + QStringLiteral("ğ")});
    }
    return entries;
}

// Two bytes for each character in the machine's own byte order, without the ending zero, so the
// result can also match inside longer text.
QByteArray utf16(const char* ascii) {
    const QString text = QString::fromLatin1(ascii);
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Replaces every occurrence of a name past page 0, in UTF-16 or compressed (single bytes
// after FF FE); fails the test when there is none.
QByteArray replaced(QByteArray bytes, const char* from, const char* to) {
    // Callers pass names of equal length, so nothing after a replaced name moves and the page
    // layout holds. The hit count guards against a test that passes because no name was changed.
    int hits = 0;
    const std::pair<QByteArray, QByteArray> forms[] = {
        {utf16(from), utf16(to)}, {QByteArray("\xFF\xFE") + from, QByteArray("\xFF\xFE") + to}};
    for (const auto& [a, b] : forms)
        for (qsizetype at = bytes.indexOf(a, kPage); at >= 0; at = bytes.indexOf(a, at + 1), ++hits)
            bytes.replace(at, a.size(), b);
    EXPECT_GT(hits, 0) << from;
    return bytes;
}

class BadInputTest : public StoreTest {
protected:
    // Every test starts with the sample already at path, and with its bytes in good to make
    // altered copies from.
    void SetUp() override {
        writeDictionary(path, sampleEntries());
        good = fileBytes(path);
    }

    // Open must fail cleanly: an exception, a closed table, no notification, the file intact.
    void expectOpenFails(const std::string& label) {
        SCOPED_TRACE(label);
        const QFileInfo info(path);
        // Only a regular file is read for comparison. A directory has no bytes to read, and
        // opening a named pipe without a writer would block the test itself.
        const bool regular = info.isFile();
        const QByteArray before = regular ? fileBytes(path) : QByteArray();
        const QDateTime modified = regular ? info.lastModified() : QDateTime();
        notifications = 0;
        // The count is cleared before this call, so a notification sent by closing would fail the
        // check as well.
        dbdata.Close();
        EXPECT_THROW(dbdata.Open(), EZeltoError);
        EXPECT_FALSE(dbdata.Active());
        EXPECT_EQ(notifications, 0);
        if (regular) {
            EXPECT_EQ(fileBytes(path), before);
            // A new QFileInfo is needed, because info may still hold the time it cached before the
            // open.
            EXPECT_EQ(QFileInfo(path).lastModified(), modified);
        }
    }

    // Damage that libmdb may or may not notice: either Open fails cleanly, or the whole table
    // opens and every row reads back or fails with an exception.
    void expectNoPartialTable(const QByteArray& bytes, const std::string& label) {
        SCOPED_TRACE(label);
        writeFileBytes(path, bytes);
        dbdata.Close();
        try {
            dbdata.Open();
        } catch (const EZeltoError&) {
            // A refused open is a good outcome, but the table must not stay active after the
            // exception.
            EXPECT_FALSE(dbdata.Active());
            return;
        }
        // Once the open has succeeded, a smaller or larger count is the partial table this helper
        // is named for.
        ASSERT_EQ(dbdata.RecordCount(), kEntries);
        for (int row = 0; row < kEntries; ++row) {
            dbdata.MoveTo(row);
            try {
                // The value is dropped, since damage may have changed the text itself. What counts
                // is that the read returns or throws EZeltoError; another exception would fail the
                // test.
                dbdata.FieldByName(QStringLiteral("ANLAMI"));
            } catch (const EZeltoError&) {
            }
        }
        EXPECT_EQ(fileBytes(path), bytes);
    }

    QByteArray good;
};

// The control for the other tests: the sample opens when left alone, so their failures come from
// the damage. The last entry is number 299, whose meaning is 5000 times "n" and a "ğ", the longest
// layout.
TEST_F(BadInputTest, TheUndamagedSampleOpens) {
    dbdata.Open();
    EXPECT_EQ(dbdata.RecordCount(), kEntries);
    dbdata.Last();
    EXPECT_EQ(dbdata.FieldByName(QStringLiteral("ANLAMI")), sampleEntries().back().meaning);
}

TEST_F(BadInputTest, ForeignAndEmptyFilesFailToOpen) {
    // The text file is 26 * 400 = 10400 bytes, more than two pages, and the zeros fill eight, so
    // these two cannot be refused merely for being shorter than a page.
    const std::pair<const char*, QByteArray> files[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("Zelto.Mdb is a dictionary\n").repeated(400)},
        {"zeros", QByteArray(8 * kPage, '\0')},
        {"signature only", good.left(32)},
    };
    for (const auto& [label, bytes] : files) {
        writeFileBytes(path, bytes);
        expectOpenFails(label);
    }
}

TEST_F(BadInputTest, TruncatedFilesFailToOpen) {
    // Sizes on both sides of a page boundary, whole pages with the rest missing, and one byte
    // short of complete. A file of 0x14 bytes ends just before the version byte that
    // LaterFormatsFailToOpen changes.
    const qsizetype sizes[] = {1,         0x14,      100,       kPage - 1,       kPage,
                               kPage + 1, 2 * kPage, 3 * kPage, good.size() / 2, good.size() - 1};
    for (qsizetype size : sizes) {
        writeFileBytes(path, good.left(size));
        expectOpenFails("truncated to " + std::to_string(size));
    }
}

TEST_F(BadInputTest, FilesCutAtAnyPageNeverGiveAPartialTable) {
    // Only the last page, a bitmap of the memo pages' map that no reader needs, may go
    // unnoticed; every row is still there then.
    for (qsizetype size = kPage; size < good.size(); size += kPage)
        expectNoPartialTable(good.left(size), "cut to " + std::to_string(size / kPage) + " pages");
}

TEST_F(BadInputTest, LaterFormatsFailToOpen) {
    for (char version : {2, 3, 5, 6, 0x7F}) {
        QByteArray bytes = good;
        // Only the version byte changes and the rest stays a valid dictionary, so the refusal must
        // come from this byte.
        bytes[0x14] = version;
        writeFileBytes(path, bytes);
        expectOpenFails("version " + std::to_string(version));
    }
}

TEST_F(BadInputTest, FilesWithoutTheTableOrItsFieldsFailToOpen) {
    // In the first four files one name differs by its last letter, so each required name is tested
    // alone. The fifth swaps KELIME and ANLAMI by way of XXXXXX; without that third name the
    // second replacement would make both columns KELIME, and the last would rename both.
    const std::pair<const char*, QByteArray> files[] = {
        {"no table Zelto", replaced(good, "Zelto", "Zeltx")},
        {"no OTO_NUM", replaced(good, "OTO_NUM", "OTO_NUX")},
        {"no KELIME", replaced(good, "KELIME", "KELIMX")},
        {"no ANLAMI", replaced(good, "ANLAMI", "ANLAMX")},
        {"KELIME a memo", replaced(replaced(replaced(good, "KELIME", "XXXXXX"), "ANLAMI", "KELIME"),
                                   "XXXXXX", "ANLAMI")},
    };
    for (const auto& [label, bytes] : files) {
        writeFileBytes(path, bytes);
        expectOpenFails(label);
    }
}

TEST_F(BadInputTest, WrongPasswordFailsToOpen) {
    // The two passwords have the same length and differ only in the last letter, so all of it has
    // to be compared. configure() changes what the connection offers, not the file.
    writeDictionary(path, sampleEntries(), QStringLiteral("abcdefg"));
    configure(QStringLiteral("abcdefh"));
    expectOpenFails("wrong password");
}

TEST_F(BadInputTest, DirectoriesAndUnreadableFilesFailToOpen) {
    // The sample from SetUp must go first, as a directory cannot take the name of an existing
    // file. The directory is removed again so that the next case can use the path.
    QFile::remove(path);
    QDir(dir.path()).mkdir(QStringLiteral("Zelto.Mdb"));
    expectOpenFails("directory");
    QDir(dir.path()).rmdir(QStringLiteral("Zelto.Mdb"));

#ifdef _WIN32
    // A file another program holds open, sharing nothing, cannot be read.
    writeFileBytes(path, good);
    // The share mode 0 refuses other opens until the handle is closed. The handle must be valid
    // before the check, or the store would simply open the file.
    const HANDLE held = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ, 0,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    expectOpenFails("held without sharing");
    // Windows does not delete a file held this way, so the handle is closed before the fixture's
    // temporary folder is removed.
    CloseHandle(held);
#else
    // Reading a pipe nobody writes to would never end.
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    expectOpenFails("named pipe");
    QFile::remove(path);

    // Permission bits do not stop root, so the last case would open. The directory and the pipe
    // have been checked by this point.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file: no unreadable file to try";
    writeFileBytes(path, good);
    // fileBytes cannot read this file either and gives an empty array both times, so here the
    // unchanged modification time is the check that tells something. Removing the file later needs
    // rights on the folder, not on the file.
    chmod(QFile::encodeName(path).constData(), 0);
    expectOpenFails("unreadable");
#endif
}

TEST_F(BadInputTest, DamagedStructureNeverGivesAPartialTable) {
    // Header, row-count and pointer fields at the start of a page, and row bytes at its end.
    const int offsets[] = {
        0,  1,  2,         3,         4,         5,          6,          7,         8,  9,  10,
        12, 13, 14,        15,        16,        17,         18,         19,        20, 24, 40,
        41, 43, 45,        47,        51,        55,         56,         59,        60, 63, 64,
        68, 72, kPage - 1, kPage - 2, kPage - 4, kPage - 12, kPage - 40, kPage - 68};
    // Every page but the long-value pages after the first few, which all look alike.
    const int pages = int(good.size() / kPage);
    // Counts pages with "LVAL" at byte 4. The first three are damaged like the others and the rest
    // are skipped, which keeps the number of opens down. The count rises only when the mark
    // matches.
    int longValuePages = 0;
    for (int page = 1; page < pages; ++page) {
        if (good.mid(page * kPage + 4, 4) == "LVAL" && ++longValuePages > 3) continue;
        for (int offset : offsets) {
            for (char value : {char(0xFF), char(0x00), char(0x7F)}) {
                // Starts from the good bytes each time, so one byte at most differs. Where the
                // value was already there the file is whole, and opening it fully is accepted.
                QByteArray bytes = good;
                bytes[page * kPage + offset] = value;
                expectNoPartialTable(bytes, "page " + std::to_string(page) + " offset " +
                                                std::to_string(offset) + " value " +
                                                std::to_string(int(value)));
            }
        }
    }
}

TEST_F(BadInputTest, RandomDamageNeverGivesAPartialTable) {
    // The fixed seed gives the same damage in every run, so a trial number in a failure message is
    // enough to repeat it.
    QRandomGenerator random(20240517);
    for (int trial = 0; trial < 400; ++trial) {
        QByteArray bytes = good;
        const int flips = 1 + int(random.bounded(8));
        // Changes one to eight bytes anywhere after page 0, which is left alone so that the header
        // stays good.
        for (int i = 0; i < flips; ++i)
            bytes[kPage + qsizetype(random.bounded(quint32(good.size() - kPage)))] =
                char(random.bounded(256));
        expectNoPartialTable(bytes, "trial " + std::to_string(trial));
    }
}

// The table's data pages: those of the owner most data pages name.
std::vector<int> dataPagesOf(const QByteArray& bytes, quint32& owner) {
    // Groups pages whose first byte is 0x01 by the number at byte 4, then takes the largest group.
    // Other owners have such pages too, so this needs a file in which the table's own pages
    // outnumber them, as in manyEntries() with its short meanings. At least one data page must
    // exist, since the maximum is used unchecked.
    std::map<quint32, std::vector<int>> byOwner;
    for (int page = 1; page < int(bytes.size() / kPage); ++page) {
        const char* p = bytes.constData() + qsizetype(page) * kPage;
        quint32 o = 0;
        std::memcpy(&o, p + 4, 4);
        if (p[0] == 0x01) byOwner[qFromLittleEndian(o)].push_back(page);
    }
    const auto most = std::max_element(byOwner.begin(), byOwner.end(), [](auto& a, auto& b) {
        return a.second.size() < b.second.size();
    });
    // The caller uses this number as a page number, to find the table's stated row count.
    owner = most->first;
    return most->second;
}

std::vector<std::pair<quint32, QString>> rowsInParts(const QString& path, int parts) {
    TJetFile file(path, QString());
    file.openTable(QStringLiteral("Zelto"));
    // One list for each part, so threads working on different parts never append to the same list.
    // Eight parts run on 8 / 3 = 2 threads, and one part on one thread.
    std::vector<std::vector<std::pair<quint32, QString>>> found(parts);
    // Fewer threads than parts, each taking the next part in turn.
    file.scanText(file.columnIndex(QStringLiteral("KELIME")), parts, std::max(1, parts / 3),
                  [&](int part, quint32 location, QStringView text) {
                      found[part].push_back({location, text.toString()});
                  });
    std::vector<std::pair<quint32, QString>> rows;
    // Joined in part order, not in the order in which the threads finished, so the result can be
    // compared with a single walk.
    for (const auto& part : found) rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

// The pages of a large table are read in parts at once: damage in any of them, or a row
// count that the parts together miss or pass, fails the open as the walk in one part does,
// and where that walk succeeds the parts give its rows in its order.
TEST_F(BadInputTest, DamageInAnyPartOfALargeTableFailsAsInOneWalk) {
    writeDictionary(path, manyEntries());
    const QByteArray large = fileBytes(path);
    quint32 owner = 0;
    const std::vector<int> pages = dataPagesOf(large, owner);
    // With fewer pages the scan in parts would not be put to the test, so the test stops here and
    // does not pass for nothing.
    ASSERT_GE(pages.size(), 3u * 64) << "too few pages for parts of their own";
    const auto rowCount = [&](int delta) {
        QByteArray bytes = large;
        // The row count stands at byte 16 of the owner's page, in little-endian order. A delta of
        // -1 becomes the largest quint32, and the unsigned addition wraps round to one less.
        char* count = bytes.data() + qsizetype(owner) * kPage + 16;
        qToLittleEndian(qFromLittleEndian<quint32>(count) + quint32(delta), count);
        return bytes;
    };
    const auto pageWith = [&](int page, const QByteArray& content) {
        QByteArray bytes = large;
        // The content is exactly one page long, so the file keeps its size and the other pages
        // keep their numbers.
        bytes.replace(qsizetype(page) * kPage, kPage, content);
        return bytes;
    };
    const auto pageBytes = [&](int page) { return large.mid(qsizetype(page) * kPage, kPage); };
    const int first = pages.front(), middle = pages[pages.size() / 2], last = pages.back();
    const std::pair<std::string, QByteArray> damaged[] = {
        {"one row more stated", rowCount(1)},
        {"one row fewer stated", rowCount(-1)},
        {"first data page zeroed", pageWith(first, QByteArray(kPage, '\0'))},
        {"middle data page zeroed", pageWith(middle, QByteArray(kPage, '\0'))},
        {"last data page zeroed", pageWith(last, QByteArray(kPage, '\0'))},
        {"a late page's rows twice", pageWith(last - 1, pageBytes(middle))},
        {"an early page's rows twice", pageWith(first + 1, pageBytes(last))},
    };
    for (const auto& [label, bytes] : damaged) {
        writeFileBytes(path, bytes);
        // The same file is tried as one walk, in eight parts and through the dictionary table, and
        // all three must refuse it.
        EXPECT_THROW(rowsInParts(path, 1), EZeltoError) << label;
        EXPECT_THROW(rowsInParts(path, 8), EZeltoError) << label;
        expectOpenFails(label);
    }
    QRandomGenerator random(1414);
    for (int trial = 0; trial < 150; ++trial) {
        QByteArray bytes = large;
        // One to four bytes change, only inside the table's data pages, so the damage falls on
        // what the parts read.
        for (int flips = 1 + int(random.bounded(4)); flips > 0; --flips)
            bytes[qsizetype(pages[random.bounded(int(pages.size()))]) * kPage +
                  random.bounded(kPage)] = char(random.bounded(256));
        writeFileBytes(path, bytes);
        SCOPED_TRACE("trial " + std::to_string(trial));
        std::vector<std::pair<quint32, QString>> alone;
        try {
            // The walk in one part sets the expected result. If it throws, the eight parts must
            // throw; if not, they must give the same locations and texts in the same order, even
            // where the damage altered a word.
            alone = rowsInParts(path, 1);
        } catch (const EZeltoError&) {
            EXPECT_THROW(rowsInParts(path, 8), EZeltoError);
            continue;
        }
        EXPECT_EQ(rowsInParts(path, 8), alone);
    }
}

}  // namespace
