/*
 * Drives the table over dictionary files written for the purpose and checks where the cursor
 * stands, what the searches find, which text the fields give and how often listeners are notified.
 * The tests share the fixture's dbdata, MyConnection, path and notification counter, so a table is
 * closed before the next case writes its file, and counts are compared after a reset or against an
 * earlier value. There are two searches: Locate moves the cursor to the first match in ascending
 * order, using an index ordered on its own thread, while findHeadword returns a row in storage
 * order and leaves the cursor alone. The later tests change, cut or remove the file under an open
 * table, or close it while the index is still being ordered.
 */
#include <QFile>
#include <cstring>
#include <functional>

#include "base/error.h"
#include "data/collation.h"
#include "tests/data/storefixture.h"

namespace {

// The text matches as a prefix and letter case does not count. The test for the options taken one
// by one spells out its own.
const TLocateOptions kLocateOptions = TLocateOption::CaseInsensitive | TLocateOption::PartialKey;

// The position and the count of notifications expected after the moves are played on a table just
// opened. An empty table has row -1 with both bof and eof set.
struct CursorCase {
    QStringList rows;
    const char* moves;  // F First, L Last, N Next, P Prior
    int row;
    bool bof;
    bool eof;
    int notifications;  // after the one of Open
};

TEST_F(StoreTest, CursorFollowsTheTableInterface) {
    const QStringList three = {"bir", "iki", "üç"};
    // Bof and Eof are not the same as standing on the first or last row. "NP" returns to row 0
    // with bof false, and one more Prior sets it. Stepping off an end keeps the row, sets the flag
    // and notifies once; a further step the same way does nothing, so "NNNN" counts 3 like "NNN".
    // First and Last set their flag at once and notify even when nothing moves, also on an empty
    // table.
    const CursorCase cases[] = {
        {three, "", 0, true, false, 0},     {three, "N", 1, false, false, 1},
        {three, "NN", 2, false, false, 2},  {three, "NNN", 2, false, true, 3},
        {three, "NNNN", 2, false, true, 3}, {three, "P", 0, true, false, 0},
        {three, "NP", 0, false, false, 2},  {three, "NPP", 0, true, false, 3},
        {three, "NPPP", 0, true, false, 3}, {three, "F", 0, true, false, 1},
        {three, "FF", 0, true, false, 2},   {three, "L", 2, false, true, 1},
        {three, "LL", 2, false, true, 2},   {three, "LN", 2, false, true, 1},
        {three, "LP", 1, false, false, 2},  {three, "LF", 0, true, false, 2},
        {{"tek"}, "N", 0, false, true, 1},  {{"tek"}, "NP", 0, true, false, 2},
        {{}, "", -1, true, true, 0},        {{}, "F", -1, true, true, 1},
        {{}, "L", -1, true, true, 1},       {{}, "NP", -1, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.rows.join(u',') + u' ' + QString::fromLatin1(c.moves)));
        dbdata.Close();
        openWith(c.rows);
        EXPECT_EQ(dbdata.RecordCount(), c.rows.size());
        // Opening has already notified, so the count starts again here and covers the moves alone.
        notifications = 0;
        for (const char* m = c.moves; *m; ++m) {
            switch (*m) {
                case 'F':
                    dbdata.First();
                    break;
                case 'L':
                    dbdata.Last();
                    break;
                case 'N':
                    dbdata.Next();
                    break;
                case 'P':
                    dbdata.Prior();
                    break;
            }
        }
        EXPECT_EQ(dbdata.RecNo(), c.row);
        EXPECT_EQ(dbdata.Bof(), c.bof);
        EXPECT_EQ(dbdata.Eof(), c.eof);
        EXPECT_EQ(notifications, c.notifications);
        EXPECT_EQ(current(), c.row < 0 ? QString() : c.rows[c.row]);
    }
}

TEST_F(StoreTest, OpenNotifiesOnceAndGivesRowsInStorageOrder) {
    const QStringList words = {"zeytin", "Ağaç", "elma", "ılık"};
    openWith(words);
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(dbdata.Active());
    for (int row = 0; row < words.size(); ++row) EXPECT_EQ(dbdata.headword(row), words[row]);
    // Field names match without regard to case. Rows count from 0 and OTO_NUM from 1, so row 0 has
    // "1" and row 3 below has "4".
    EXPECT_EQ(dbdata.FieldByName(QStringLiteral("Kelime")), QStringLiteral("zeytin"));
    EXPECT_EQ(dbdata.FieldByName(QStringLiteral("anlami")), QStringLiteral("meaning of zeytin"));
    EXPECT_EQ(dbdata.FieldByName(QStringLiteral("oto_num")), QStringLiteral("1"));
    // MoveTo clears both flags even though row 3 is the last one; Eof is set by Last or by a Next
    // past the end.
    dbdata.MoveTo(3);
    EXPECT_EQ(current(), QStringLiteral("ılık"));
    EXPECT_EQ(dbdata.FieldByName(QStringLiteral("OTO_NUM")), QStringLiteral("4"));
    EXPECT_FALSE(dbdata.Bof());
    EXPECT_FALSE(dbdata.Eof());
    EXPECT_EQ(notifications, 2);
    // Moving to the row the cursor is already on does not notify, unlike First and Last.
    dbdata.MoveTo(3);
    EXPECT_EQ(notifications, 2);
    // A field the table does not have is an error here, while Locate on such a field just finds
    // nothing.
    EXPECT_THROW(dbdata.FieldByName(QStringLiteral("KELIMELER")), EZeltoError);
    dbdata.Close();
    EXPECT_EQ(notifications, 2);
}

struct LocateCase {
    QStringList rows;
    const char* text;
    const char* found;  // nullptr: no match, the record stays
};

TEST_F(StoreTest, LocateFindsTheFirstFoldedPrefixMatchInAscendingOrder) {
    // Ascending order decides among several matches: "a" finds "Abdest" although "acaba" is stored
    // before it. Dotted and dotless i fold together, so "ISTANBUL" finds "istanbul", while c and ç
    // stay different letters with c first. â folds to a, so "kâr" and "KAR" are equal and the one
    // stored first wins. The empty text finds nothing.
    const QStringList words = {"b", "acaba", "Abdest", "istanbul", "Ilık", "çam", "cam", "dam"};
    const LocateCase cases[] = {
        {words, "a", "Abdest"},
        {words, "A", "Abdest"},
        {words, "ac", "acaba"},
        {words, "İstanbul", "istanbul"},
        {words, "ISTANBUL", "istanbul"},
        {words, "ılık", "Ilık"},
        {words, "ILIK", "Ilık"},
        {words, "c", "cam"},
        {words, "ç", "çam"},
        {words, "b", "b"},
        {words, "zz", nullptr},
        {words, "", nullptr},
        {words, "camlar", nullptr},
        {{"adam", "açık", "acı"}, "a", "acı"},  // c before ç
        {{"adam", "açık"}, "a", "açık"},        // ç before d
        {{"KAR", "kâr", "Kar"}, "kar", "KAR"},  // equal folded values keep storage order
        {{"x", "kâr", "KAR"}, "KÂR", "kâr"},
        {{"10", "9", "a"}, "1", "10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            qPrintable(c.rows.join(u',') + QStringLiteral(" / ") + QString::fromUtf8(c.text)));
        dbdata.Close();
        openWith(c.rows);
        // Starting from the last row with Eof set lets the two outcomes be told apart: a match
        // must clear Eof, and a search without one must leave the row, the flag and the count as
        // they were.
        dbdata.Last();
        const int before = notifications;
        const bool found =
            dbdata.Locate(QStringLiteral("KELIME"), QString::fromUtf8(c.text), kLocateOptions);
        EXPECT_EQ(found, c.found != nullptr);
        if (c.found) {
            EXPECT_EQ(current(), QString::fromUtf8(c.found));
            EXPECT_FALSE(dbdata.Bof());
            EXPECT_FALSE(dbdata.Eof());
            // A successful search notifies once, however many rows match.
            EXPECT_EQ(notifications, before + 1);
        } else {
            EXPECT_EQ(dbdata.RecNo(), c.rows.size() - 1);
            EXPECT_TRUE(dbdata.Eof());
            EXPECT_EQ(notifications, before);
        }
    }
}

// `from` is the first row looked at, and `row` is the expected result, -1 for no match.
struct FindFromCase {
    const char* text;
    int from;
    int row;
};

TEST_F(StoreTest, FindHeadwordSearchesOnwardFromARowAndWrapsRound) {
    openWith({"kedi", "Ke", "Kelebek", "at", "KEL", "ılık", "kâse", "ç"});
    // clang-format off
    const FindFromCase cases[] = {
        {"ke", 0, 0},        // the start row itself
        {"ke", 1, 1},
        {"kel", 1, 2},       // onward in storage order, not in ascending order
        {"KEL", 3, 4},       // case folded
        {"KA", 5, 6},        // â folds to a
        {"ke", 7, 0},        // wraps round
        {"at", 4, 3},        // wraps round to the one match before the start
        {"İLIK", 0, 5},
        {"c", 0, -1},        // ç is not c
        {"ç", 2, 7},
        {"kediler", 0, -1},
        {"z", 3, -1},
        {"", 0, -1},         // the empty text finds only an empty headword
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.from));
        const int before = notifications;
        EXPECT_EQ(dbdata.findHeadword(QString::fromUtf8(c.text), c.from), c.row);
        EXPECT_EQ(notifications, before);  // the cursor stays
        // The cursor has not moved since the open, so it must still be on row 0 after every case.
        EXPECT_EQ(dbdata.RecNo(), 0);
    }
    dbdata.Close();
    EXPECT_THROW(dbdata.findHeadword(QStringLiteral("ke"), 0), EZeltoError);
    // With no rows even a start at row 0 is out of range, and the answer must be -1 and not an
    // error.
    openWith({});
    EXPECT_EQ(dbdata.findHeadword(QStringLiteral("ke"), 0), -1);
    EXPECT_EQ(dbdata.findHeadword(QString(), 0), -1);
}

TEST_F(StoreTest, LocateOnFieldsItCannotSearchFindsNothing) {
    openWith({"elma", "armut"});
    // The first row's OTO_NUM is 1, so a search of that column for "1" would have a match; Locate
    // must still return false. The unknown field gives false as well and does not throw.
    const char* fields[] = {"ANLAMI", "OTO_NUM", "YOK"};
    for (const char* f : fields)
        EXPECT_FALSE(dbdata.Locate(QString::fromUtf8(f), QStringLiteral("1"), kLocateOptions)) << f;
    EXPECT_TRUE(dbdata.Locate(QStringLiteral("kelime"), QStringLiteral("ARM"), kLocateOptions));
    EXPECT_EQ(current(), QStringLiteral("armut"));
}

TEST_F(StoreTest, LocateWithoutPartialKeyOrCaseInsensitivityMatchesWholeOrExactValues) {
    // Without PartialKey "Elmalı" is no match for "ELMA". Ignoring case, "elma" and "ELMA" are
    // equal and the earlier row wins; with no options only row 2 fits exactly. PartialKey alone
    // keeps case, so "Elm" finds "Elmalı", and "elm" without options matches no whole value.
    openWith({"Elmalı", "elma", "ELMA"});
    EXPECT_TRUE(dbdata.Locate(QStringLiteral("KELIME"), QStringLiteral("ELMA"),
                              TLocateOption::CaseInsensitive));
    EXPECT_EQ(current(), QStringLiteral("elma"));
    EXPECT_TRUE(dbdata.Locate(QStringLiteral("KELIME"), QStringLiteral("ELMA"), {}));
    EXPECT_EQ(current(), QStringLiteral("ELMA"));
    EXPECT_TRUE(
        dbdata.Locate(QStringLiteral("KELIME"), QStringLiteral("Elm"), TLocateOption::PartialKey));
    EXPECT_EQ(current(), QStringLiteral("Elmalı"));
    EXPECT_FALSE(dbdata.Locate(QStringLiteral("KELIME"), QStringLiteral("elm"), {}));
}

TEST_F(StoreTest, MeaningsComeBackWhole) {
    // The text mixes plain letters with Turkish ones, typographic quotes and an emoji that takes a
    // surrogate pair, so characters of different widths fall at many positions across the pieces
    // of a long meaning.
    QString huge;
    for (int i = 0; huge.size() < 100000; ++i)
        huge += QStringLiteral("%1. satır: ğüşıöç İĞÜŞÖÇ — “alıntı” 🙂\n")
                    .arg(i);
    // From short through 6000 bytes of UTF-16 and 20000 units to more than 100000 units, then an
    // empty meaning. A null QString compares equal to an empty one, so the last row passes with
    // either.
    const QString meanings[] = {QStringLiteral("kısa"), QString(3000, u'ş'), huge.left(20000), huge,
                                QString()};
    std::vector<TTestEntry> entries;
    // The headwords are all the same, so the rows can be told apart by position alone and are
    // reached with MoveTo.
    for (const QString& m : meanings) entries.push_back({QStringLiteral("kelime"), m});
    writeDictionary(path, entries);
    dbdata.Open();
    for (int row = 0; row < int(std::size(meanings)); ++row) {
        dbdata.MoveTo(row);
        EXPECT_EQ(dbdata.FieldByName(QStringLiteral("ANLAMI")), meanings[row]) << row;
    }
}

struct PasswordCase {
    const char* stored;
    const char* setting;
    bool opens;
};

TEST_F(StoreTest, OpensOnlyWithTheStoredPassword) {
    // Case, length and outer spaces all count. A file stored without a password opens with
    // whatever the setting holds. The password with ; \" ' and = holds characters that mean
    // something in a connection string and must come through it unchanged; a setting of \"a\", all
    // that would be left if it were cut at the semicolon, must fail.
    const PasswordCase cases[] = {
        {"abcdefg", "abcdefg", true},   {"abcdefg", "ABCDEFG", false},
        {"abcdefg", "", false},         {"abcdefg", "abcdef", false},
        {"abcdefg", "abcdefgh", false}, {"", "", true},
        {"", "herhangi", true},         {"a;b\"c'd=e", "a;b\"c'd=e", true},
        {"a;b\"c'd=e", "a", false},     {" boşluk ", " boşluk ", true},
        {" boşluk ", "boşluk", false},  {"şifre", "şifre", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.setting);
        // The connection is closed as well as the table, since it would otherwise stay connected
        // with the password of the case before.
        dbdata.Close();
        MyConnection.Close();
        writeDictionary(path, entriesOf({"elma"}), QString::fromUtf8(c.stored));
        configure(QString::fromUtf8(c.setting));
        notifications = 0;
        // Both outcomes are checked in one place: reaching the line after Open is right only for a
        // case that opens, and the catch only for one that does not. A failed open leaves the
        // table closed and sends no notification.
        try {
            dbdata.Open();
            EXPECT_TRUE(c.opens);
            EXPECT_EQ(notifications, 1);
        } catch (const EZeltoError& e) {
            EXPECT_FALSE(c.opens);
            EXPECT_FALSE(dbdata.Active());
            EXPECT_EQ(notifications, 0);
            for (const char* secret : {c.stored, c.setting}) {
                // Neither password may show up in the message. Short ones are left out because the
                // empty string is part of every text and a single \"a\" occurs in ordinary words.
                if (strlen(secret) > 3) {
                    EXPECT_FALSE(e.message().contains(QString::fromUtf8(secret)));
                }
            }
        }
    }
}

// The window keeps its settings' password as the connection's state; the string is made
// only when asked for, and is the run-time string.
TEST_F(StoreTest, TheRunTimeSettingsOpenWithTheirPasswordAsTheyAre) {
    // The third password reads like another entry of the connection string and would become one if
    // it were put in without quoting.
    const char* passwords[] = {"a;b\"c'd=e", " boşluk ", "x;Provider=Evil;", "şifre"};
    for (const char* p : passwords) {
        SCOPED_TRACE(p);
        const QString password = QString::fromUtf8(p);
        dbdata.Close();
        MyConnection.Close();
        writeDictionary(path, entriesOf({"elma"}), password);
        // One character short, so the open must fail. The right password is then set without
        // closing anything first, which shows that a failed attempt does not stand in the way of
        // the next.
        MyConnection.setDatabasePassword(password.chopped(1));
        EXPECT_THROW(dbdata.Open(), EZeltoError);
        MyConnection.setDatabasePassword(password);
        // The string asked for from the connection must equal the one built straight from the
        // password, quoting included.
        EXPECT_EQ(MyConnection.ConnectionString(),
                  TJetConnection::runTimeConnectionString(password));
        dbdata.Open();
        EXPECT_EQ(current(), QStringLiteral("elma"));
    }
}

TEST_F(StoreTest, OpensOnlyThroughTheJetProvider) {
    // The file is there and has no password, so a refusal below can come from the connection
    // string alone.
    writeDictionary(path, entriesOf({"elma"}));
    // Another provider, no provider at all, a quoted value whose semicolon belongs to the name and
    // so makes it a different one, and a quote that is never closed. None of them may leave the
    // connection connected.
    const char* strings[] = {
        "Provider=Microsoft.ACE.OLEDB.12.0;User ID=Admin;",
        "User ID=Admin;Mode=Share Deny None;",
        "Provider=\"Microsoft.Jet.OLEDB.4.0;\";",
        "Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=\"unterminated;",
    };
    for (const char* s : strings) {
        MyConnection.setConnectionString(QString::fromUtf8(s));
        EXPECT_THROW(dbdata.Open(), EZeltoError) << s;
        EXPECT_FALSE(MyConnection.Connected()) << s;
    }
    // Keys and provider names compare without regard to case, and spaces around the equals sign do
    // not count.
    MyConnection.setConnectionString(QStringLiteral("provider = microsoft.jet.oledb.4.0"));
    dbdata.Open();
    EXPECT_TRUE(dbdata.Active());
}

TEST_F(StoreTest, ClosedTableRaisesTheClosedDatasetError) {
    // The lambdas run later, inside the loop, and hold dbdata by reference, so the same list
    // serves for both passes.
    const std::function<void()> operations[] = {
        [&] { dbdata.First(); },
        [&] { dbdata.Prior(); },
        [&] { dbdata.Next(); },
        [&] { dbdata.Last(); },
        [&] { dbdata.Locate(QStringLiteral("KELIME"), QStringLiteral("a"), kLocateOptions); },
        [&] { dbdata.RecordCount(); },
        [&] { dbdata.RecNo(); },
        [&] { dbdata.MoveTo(0); },
        [&] { dbdata.headword(0); },
        [&] { dbdata.FieldByName(QStringLiteral("KELIME")); },
    };
    // The first pass meets a table that was never opened, the second one that was opened and
    // closed again. Both must give the same message, which starts with the table's name.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < std::size(operations); ++i) {
            try {
                operations[i]();
                ADD_FAILURE() << "operation " << i << " did not raise";
            } catch (const EZeltoError& e) {
                EXPECT_EQ(
                    e.message(),
                    QStringLiteral("dbdata: Cannot perform this operation on a closed dataset"));
            }
        }
        openWith({"elma"});  // then closed again: the same after a close
        dbdata.Close();
    }
    EXPECT_FALSE(dbdata.Active());
}

TEST_F(StoreTest, RefreshSeesAFileThatAppearsIsReplacedOrDisappears) {
    // With no file, Open and Refresh both fail, nothing counts as connected and no notification
    // goes out.
    EXPECT_THROW(dbdata.Open(), EZeltoError);
    EXPECT_FALSE(MyConnection.Connected());
    EXPECT_THROW(dbdata.Refresh(), EZeltoError);
    EXPECT_FALSE(dbdata.Active());
    EXPECT_EQ(notifications, 0);

    writeDictionary(path, entriesOf({"elma", "armut"}));
    // Refresh on a closed table opens it, with the single notification of an open.
    dbdata.Refresh();
    EXPECT_TRUE(MyConnection.Connected());
    EXPECT_TRUE(dbdata.Active());
    EXPECT_EQ(notifications, 1);
    // Moves off the first row, so that the return to row 0 after the next Refresh can be seen. The
    // count reaches 2 here and 3 with that Refresh.
    dbdata.Next();

    replaceWith({"kiraz", "erik", "incir"});
    dbdata.Refresh();
    EXPECT_EQ(dbdata.RecordCount(), 3);
    EXPECT_EQ(current(), QStringLiteral("kiraz"));
    EXPECT_TRUE(dbdata.Bof());
    EXPECT_EQ(notifications, 3);

    ASSERT_TRUE(QFile::remove(path));
    // The table closes without a notification, so the count stays at 3. The connection stays
    // connected, unlike after the failed first open above.
    EXPECT_THROW(dbdata.Refresh(), EZeltoError);
    EXPECT_FALSE(dbdata.Active());
    EXPECT_TRUE(MyConnection.Connected());
    EXPECT_EQ(notifications, 3);
}

// A file changed on disk under the open table: nothing more is read from it, the headword
// list aside (it was read whole at open), until Refresh reads the new one.
TEST_F(StoreTest, AFileChangedOnDiskIsReadNoMoreUntilRefreshed) {
    const QString elsewhere = dir.filePath(QStringLiteral("other.mdb"));
    writeDictionary(elsewhere, entriesOf({"kiraz", "incir"}));
    // The other file's bytes are read beforehand, so the in-place change is one write over the
    // same path.
    const QByteArray other = fileBytes(elsewhere);
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"copied over in place", [&] { writeFileBytes(path, other); }},
        {"cut short in place", [&] { writeFileBytes(path, fileBytes(path).left(3 * 4096)); }},
        {"another file renamed into place",
         [&] {
             replaceWith({"kiraz", "incir"});
         }},
    };
    for (const auto& [change, apply] : changes) {
        SCOPED_TRACE(change);
        openWith({"elma", "erik"});
        const QString meaning = QStringLiteral("ANLAMI");
        EXPECT_EQ(dbdata.FieldByName(meaning), QStringLiteral("meaning of elma"));
        EXPECT_FALSE(dbdata.FileChanged());
        apply();
        EXPECT_TRUE(dbdata.FileChanged());
        // Moving on still works, as the cursor needs nothing from the file; the read of the
        // meaning is what must fail.
        dbdata.Next();
        try {
            dbdata.FieldByName(meaning);
            ADD_FAILURE() << "read from the changed file";
        } catch (const EZeltoError& error) {
            EXPECT_STREQ(error.what(), "dbdata: The database file changed");
        }
        if (std::string_view(change) == "cut short in place") {
            EXPECT_THROW(dbdata.Refresh(), EZeltoError);
            EXPECT_FALSE(dbdata.FileChanged());  // closed: nothing to compare
        } else {
            dbdata.Refresh();
            EXPECT_FALSE(dbdata.FileChanged());
            EXPECT_EQ(dbdata.FieldByName(meaning), QStringLiteral("meaning of kiraz"));
        }
        // Close is harmless on the table a failed Refresh has already closed. Removing the file
        // lets the next change start from one newly written.
        dbdata.Close();
        ASSERT_TRUE(QFile::remove(path));
    }
    // Deleted: the open file still reads whole, and is what the table shows.
    openWith({"elma", "erik"});
    // On a POSIX system an open file keeps its contents after its name is removed, so the meaning
    // of a row not read before can still be fetched.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(dbdata.FileChanged());
    dbdata.Next();
    EXPECT_EQ(dbdata.FieldByName(QStringLiteral("ANLAMI")), QStringLiteral("meaning of erik"));
}

// A read begun ahead gives what Open would, its failure included, and only to the next Open.
TEST_F(StoreTest, AReadBegunAheadGivesWhatOpenWouldAndCloseDropsIt) {
    // OpenAhead itself must not throw; it stands outside the try block, so an error here would
    // fail the test.
    dbdata.OpenAhead();  // no file: the failure waits for Open
    try {
        dbdata.Open();
        ADD_FAILURE() << "opened without a file";
    } catch (const EZeltoError& error) {
        EXPECT_STREQ(error.what(), "The database file does not exist");
    }

    writeDictionary(path, entriesOf({"elma", "armut"}));
    dbdata.OpenAhead();
    dbdata.Open();
    EXPECT_EQ(dbdata.RecordCount(), 2);
    EXPECT_EQ(current(), QStringLiteral("elma"));
    EXPECT_EQ(dbdata.findHeadword(QStringLiteral("ar"), 0), 1);
    // One notification in all: the failed open and both calls of OpenAhead sent none.
    EXPECT_EQ(notifications, 1);

    dbdata.Close();
    dbdata.OpenAhead();
    // Closing a table that was only being read ahead throws the result away. The file is replaced
    // after that, and the next Open must show its three rows and not the two read before.
    dbdata.Close();
    replaceWith({"kiraz", "erik", "incir"});
    dbdata.Open();
    EXPECT_EQ(dbdata.RecordCount(), 3);
    EXPECT_EQ(current(), QStringLiteral("kiraz"));
}

// The first row in ascending order whose headword begins with the text, as Locate must find it.
int firstInOrder(const std::vector<TTestEntry>& entries, const QString& text) {
    // A plain pass over all rows, independent of the index under test. The strict comparison keeps
    // the earlier row when two headwords are equal, the same tie rule Locate follows. The result
    // is -1 when nothing matches.
    int found = -1;
    for (int row = 0; row < int(entries.size()); ++row)
        if (Collation::hasPrefix(entries[row].headword, text) &&
            (found < 0 || Collation::compare(entries[row].headword, entries[found].headword) < 0))
            found = row;
    return found;
}

// The index is ordered on a thread of its own after the open: a search that comes first
// waits for it and finds what a search afterwards finds.
TEST_F(StoreTest, ASearchRightAfterTheOpenFindsTheRowInOrder) {
    const std::vector<TTestEntry> entries = manyEntries();
    writeDictionary(path, entries);
    const char* texts[] = {"ça", "ÖZ", "dede", "ĞIKOÇAŞU", "koşu", "ğıöz"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const QString wanted = QString::fromUtf8(text);
        dbdata.Close();
        dbdata.Open();
        EXPECT_TRUE(dbdata.Locate(QStringLiteral("KELIME"), wanted, kLocateOptions));
        EXPECT_EQ(dbdata.RecNo(), firstInOrder(entries, wanted));
        // Reopened so that findHeadword, too, is the first search after an open instead of one
        // that profits from an index already in order.
        dbdata.Close();
        dbdata.Open();
        // Starting in the middle and asking for a row no lower than that shows the search went
        // onward and did not wrap round, so each text needs a match in the second half of the
        // entries.
        const int from = int(entries.size()) / 2;
        EXPECT_GE(dbdata.findHeadword(wanted, from), from);
    }
    // The counts must agree before the loop, which uses one index for both the table and the
    // entries.
    ASSERT_EQ(dbdata.RecordCount(), int(entries.size()));
    for (int row = 0; row < int(entries.size()); ++row)
        ASSERT_EQ(dbdata.headword(row), entries[row].headword) << row;
}

// Güncelle, a failed re-open or the end of the program may come while the index is still
// being ordered: the table closes at once and nothing of the old index remains.
TEST_F(StoreTest, ClosingWhileTheIndexIsOrderedLeavesAClosedOrFreshTable) {
    const std::vector<TTestEntry> entries = manyEntries();
    writeDictionary(path, entries);
    // How far the ordering has got when Close comes depends on timing, so the sequence is run
    // several times.
    for (int round = 0; round < 3; ++round) {
        dbdata.Open();
        dbdata.Close();
        EXPECT_FALSE(dbdata.Active());
        EXPECT_THROW(dbdata.Locate(QStringLiteral("KELIME"), QStringLiteral("ça"), kLocateOptions),
                     EZeltoError);
        dbdata.Open();
        // Refresh right after Open drops an index that may be half ordered and starts another. The
        // search that follows must use the new one and find the same row as the plain pass.
        dbdata.Refresh();
        EXPECT_TRUE(dbdata.Locate(QStringLiteral("KELIME"), QStringLiteral("öz"), kLocateOptions));
        EXPECT_EQ(dbdata.RecNo(), firstInOrder(entries, QStringLiteral("öz")));
        dbdata.Close();
        // This table is never closed by hand: it goes out of scope right after its Open, so its
        // destructor has to deal with an ordering that may still be running. It uses the same
        // connection as dbdata.
        TJetTable ending;
        ending.setConnection(&MyConnection);
        ending.setTableName(QStringLiteral("Zelto"));
        ending.Open();
    }
    dbdata.Open();
    // The file is cut to 40 pages while the table is open and its index may still be in the
    // making. The failed Refresh must leave the table closed, not showing the old rows.
    writeFileBytes(path, fileBytes(path).left(4096 * 40));
    EXPECT_THROW(dbdata.Refresh(), EZeltoError);
    EXPECT_FALSE(dbdata.Active());
}

}  // namespace
