#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>

#include "data/collation.h"
#include "data/textindex.h"

namespace {

TTextIndex indexOf(const QStringList& values) {
    TTextIndex index;
    for (const QString& v : values) index.append(v);
    index.finish();
    return index;
}

struct FindCase {
    const char* text;
    bool partial;
    bool caseSensitive;
    int row;
};

TEST(TextIndex, FindsTheFirstMatchInCollationOrder) {
    const TTextIndex index = indexOf({"b", "", "Abdest", "acaba", "ABDEST", "kâr", "kar", "Çay"});
    const FindCase cases[] = {
        {"", true, false, 1},          {"", false, false, 1},      {"a", true, false, 2},
        {"abdest", false, false, 2},   {"ABDEST", false, true, 4}, {"ABD", true, true, 4},
        {"Abd", true, true, 2},        {"abd", true, true, -1},    {"kar", true, false, 5},
        {"kar", false, true, 6},       {"ç", true, false, 7},      {"c", true, false, -1},
        {"acabalar", true, false, -1}, {"z", true, false, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index.find(QString::fromUtf8(c.text), c.partial, c.caseSensitive), c.row)
            << c.text << " " << c.partial << c.caseSensitive;
    EXPECT_EQ(index.text(7), QStringLiteral("Çay"));
    EXPECT_EQ(index.size(), 8);
}

TEST(TextIndex, FindsFromARowOnwardAndWrapsRound) {
    const TTextIndex index = indexOf({"b", "", "Abdest", "acaba", "ABDEST", "", "kâr", "b"});
    const struct {
        const char* text;
        int from;
        int row;
    } searches[] = {
        {"", 0, 1},    {"", 2, 5},      {"", 6, 1},  // the empty text finds only the empty values
        {"abd", 3, 4}, {"abd", 5, 2},   {"b", 7, 7},  {"b", 1, 7},
        {"KAR", 0, 6}, {"kara", 0, -1}, {"c", 0, -1},
    };
    for (const auto& s : searches)
        EXPECT_EQ(index.findFrom(QString::fromUtf8(s.text), s.from), s.row)
            << s.text << " from " << s.from;
}

TEST(TextIndex, AnEmptyIndexFindsNothing) {
    const TTextIndex index = indexOf({});
    EXPECT_EQ(index.find(QString(), true, false), -1);
    EXPECT_EQ(index.find(QStringLiteral("a"), true, false), -1);
}

// Keys that their first eight bytes tell apart or not: shorter, as long, longer, or ending
// in the zero byte of U+0000.
TEST(TextIndex, OrdersKeysAroundTheirFirstEightBytes) {
    const QString zero(QChar(0));
    const QStringList values = {
        "kelimeler", "kelime" + zero,        "kelimele",   "kelime",  "kelimele" + zero,
        "KELİMELER", "kelime" + zero + zero, "kelimeleri", "kelimele"};
    const TTextIndex index = indexOf(values);
    for (const QString& value : values) {
        const auto equal = std::find_if(values.begin(), values.end(), [&](const QString& v) {
            return Collation::compare(v, value) == 0;
        });
        EXPECT_EQ(index.find(value, false, false), int(equal - values.begin())) << value.size();
    }
    EXPECT_EQ(index.find(QStringLiteral("kelimele"), true, false), 2);
    EXPECT_EQ(index.find(QStringLiteral("KELIMELER"), false, false), 0);
}

TEST(TextIndex, KeepsStorageOrderAmongEqualKeysBeyondEightBytes) {
    const TTextIndex index =
        indexOf({"uzunkelimeB", "UZUNKELİMEa", "uzunkelimea", "uzunkelime", "Uzunkelimea"});
    EXPECT_EQ(index.find(QStringLiteral("uzunkelimea"), false, false), 1);
    EXPECT_EQ(index.find(QStringLiteral("uzunkelime"), true, false), 3);
    EXPECT_EQ(index.find(QStringLiteral("uzunkelimeb"), true, false), 0);
    EXPECT_EQ(index.find(QStringLiteral("Uzunkelimea"), false, true), 4);
}

}  // namespace

namespace {

// Many words sharing long beginnings, searched by random prefixes: the index must agree
// with a plain walk over all rows in collation order. Digits, signs and letters of other
// alphabets, whose keys' bytes lie apart from the Turkish letters', begin words too.
TEST(TextIndex, AgreesWithAWalkOverEveryRow) {
    QRandomGenerator random(99);
    const QString letters = QStringLiteral("aAbcçÇdgğıIiİoöşuüâ0189 -#+жЖй中€");
    QStringList words;
    for (int i = 0; i < 4000; ++i) {
        QString w = i % 2 ? QStringLiteral("ortakbaşlangıç") : QString();
        const int length = int(random.bounded(1, 6));
        for (int k = 0; k < length; ++k) w += letters[int(random.bounded(letters.size()))];
        words << w;
    }
    const TTextIndex index = indexOf(words);
    for (int trial = 0; trial < 500; ++trial) {
        const QString& word = words[int(random.bounded(words.size()))];
        const QString prefix = word.left(int(random.bounded(1, int(word.size()) + 1)));
        int expected = -1;
        for (int row = 0; row < words.size(); ++row)
            if (Collation::hasPrefix(words[row], prefix) &&
                (expected < 0 || Collation::compare(words[row], words[expected]) < 0))
                expected = row;
        EXPECT_EQ(index.find(prefix, true, false), expected) << qPrintable(prefix);
    }
}

}  // namespace

namespace {

// Parts as the open fills them, a run of rows each, some of them empty.
TTextIndex indexInParts(const QStringList& values, const std::vector<int>& partSizes) {
    std::vector<TTextIndex::TPart> parts(partSizes.size());
    int row = 0;
    for (std::size_t p = 0; p < partSizes.size(); ++p)
        for (int i = 0; i < partSizes[p]; ++i) parts[p].append(values[row++]);
    TTextIndex index(std::move(parts));
    index.finish();
    return index;
}

// The first row in collation order with the prefix, earlier rows first among equals.
int firstByWalk(const QStringList& values, const QString& prefix) {
    int found = -1;
    for (int row = 0; row < values.size(); ++row)
        if (Collation::hasPrefix(values[row], prefix) &&
            (found < 0 || Collation::compare(values[row], values[found]) < 0))
            found = row;
    return found;
}

// How the rows are stored decides how the order is made: in order or nearly (kept in
// place, a few put in afterwards), reversed or shuffled (sorted whole); equal values across
// parts must keep storage order. Searches come straight after finish(), before the order is
// likely to be ready, and must wait for it.
TEST(TextIndex, RowsInPartsAgreeWithAWalkHoweverTheyAreStored) {
    QRandomGenerator random(7);
    const QString letters = QStringLiteral("abcçdgğıiİoöşuüâ");
    QStringList words;
    for (int i = 0; i < 3000; ++i) {
        QString w;
        for (int k = int(random.bounded(1, 12)); k > 0; --k)
            w += letters[int(random.bounded(letters.size()))];
        words << (i % 7 == 0 ? w.toUpper() : w);
    }
    QStringList ordered = words;
    std::stable_sort(ordered.begin(), ordered.end(), [](const QString& a, const QString& b) {
        return Collation::compare(a, b) < 0;
    });
    QStringList nearly = ordered;
    for (int i = 0; i < 40; ++i) nearly.move(int(random.bounded(3000)), int(random.bounded(3000)));
    QStringList reversed(ordered.rbegin(), ordered.rend());
    QStringList repeated;
    for (int i = 0; i < 3000; ++i) repeated << ordered[i / 300 * 300];
    const std::pair<const char*, QStringList> orders[] = {{"ordered", ordered},
                                                          {"nearly ordered", nearly},
                                                          {"reversed", reversed},
                                                          {"shuffled", words},
                                                          {"runs of equal values", repeated}};
    const std::vector<int> splits[] = {{3000}, {1000, 0, 1000, 1000}, {1, 2999}, {2999, 1, 0}};
    for (const auto& [label, values] : orders) {
        for (const auto& split : splits) {
            SCOPED_TRACE(std::string(label) + ", " + std::to_string(split.size()) + " parts");
            const TTextIndex index = indexInParts(values, split);
            ASSERT_EQ(index.size(), values.size());
            for (int trial = 0; trial < 200; ++trial) {
                const int row = int(random.bounded(values.size()));
                const QString prefix = values[row].left(int(random.bounded(1, 4)));
                EXPECT_EQ(index.find(prefix, true, false), firstByWalk(values, prefix))
                    << qPrintable(prefix);
                EXPECT_EQ(index.text(row), values[row]);
            }
            for (int trial = 0; trial < 50; ++trial) {
                const int from = int(random.bounded(values.size()));
                const QString prefix = values[int(random.bounded(values.size()))].left(2);
                int expected = -1;
                for (int k = 0; k < values.size() && expected < 0; ++k)
                    if (Collation::hasPrefix(values[(from + k) % values.size()], prefix))
                        expected = (from + k) % values.size();
                EXPECT_EQ(index.findFrom(prefix, from), expected) << qPrintable(prefix);
            }
        }
    }
}

// Enough rows for the order to be made over threads, the rows out of place spread over the
// table, crowded at either end, half of all rows or all of them, so that the merges find
// many, few or no rows in place between them. Every row must then be found where it is.
TEST(TextIndex, RowsOutOfPlaceGoInOverThreadsWhereverTheyBelong) {
    constexpr int kRows = 200000;
    const QString letters = QStringLiteral("abcçdefgğhıjklmno");
    QStringList ordered;
    for (int i = 0; i < kRows; ++i) {
        QString word;
        for (int v = i; word.size() < 5; v /= int(letters.size()))
            word.prepend(letters[v % letters.size()]);
        ordered << word;
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const QString& a, const QString& b) { return Collation::compare(a, b) < 0; });
    QRandomGenerator random(11);
    QStringList scattered = ordered;
    for (int i = 0; i < 1500; ++i)
        scattered.move(int(random.bounded(kRows)), int(random.bounded(kRows)));
    // The last rows in order stored first, and the first stored last.
    QStringList highestFirst = ordered.mid(kRows - 3000) + ordered.mid(0, kRows - 3000);
    QStringList lowestLast = ordered.mid(3000) + ordered.mid(0, 3000);
    // Two runs over the whole table, as a maker's order that tells ı from i gives.
    QStringList interleaved;
    for (int start : {0, 1})
        for (int i = start; i < kRows; i += 2) interleaved << ordered[i];
    QStringList shuffled = ordered;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    // Every row beginning alike, more rows to order together than a thread's share.
    QStringList alike;
    for (const QString& word : scattered) alike << QStringLiteral("ortak") + word;
    const std::pair<const char*, QStringList> orders[] = {
        {"scattered", scattered},    {"highest first", highestFirst},
        {"lowest last", lowestLast}, {"two runs interleaved", interleaved},
        {"shuffled", shuffled},      {"all beginning alike, scattered", alike}};
    for (const auto& [label, values] : orders) {
        SCOPED_TRACE(label);
        const TTextIndex index = indexInParts(values, {70000, 0, 60000, 70000});
        int misplaced = 0;
        for (int row = 0; row < kRows; ++row)
            misplaced += index.find(values[row], false, false) != row;
        EXPECT_EQ(misplaced, 0);
        EXPECT_EQ(index.findFrom(ordered[kRows / 2], 0), int(values.indexOf(ordered[kRows / 2])));
    }
}

// An index dropped while its order is still being made ends that work first.
TEST(TextIndex, AnIndexDroppedWhileOrderingGoesCleanly) {
    QStringList values;
    for (int i = 0; i < 200000; ++i) values << QStringLiteral("söz%1").arg(i * 7919 % 200000);
    for (int round = 0; round < 3; ++round) {
        TTextIndex index = indexInParts(values, {50000, 50000, 50000, 50000});
        if (round == 1) index = indexInParts(values, {200000});  // replaced while ordering
        if (round == 2) {
            EXPECT_EQ(index.find(QStringLiteral("söz0"), false, false), 0);
        }
    }
}

}  // namespace
