#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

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
// with a plain walk over all rows in collation order.
TEST(TextIndex, AgreesWithAWalkOverEveryRow) {
    QRandomGenerator random(99);
    const QString letters = QStringLiteral("aAbcçÇdgğıIiİoöşuüâ9 -");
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
