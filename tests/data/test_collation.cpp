/*
 * Pins the order and matching of Turkish text through Collation's fold, compare, hasPrefix and
 * key. The folding table comes first because the later tests rest on it: texts that fold alike
 * must compare equal, and a prefix is matched with both sides folded. The last test ties key to
 * compare, so sorting by either must give one order.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>

#include "data/collation.h"

namespace {

struct FoldCase {
    const char* text;
    const char* folded;
};

TEST(Collation, FoldsCaseTurkishAndEnglishIAndCircumflexes) {
    // Dotted and dotless i fold to plain i in either case, and a circumflex is dropped, while ç,
    // ğ, ö, ş and ü stay letters of their own. So KÂĞIT gives kağit: â loses its mark, ğ keeps it,
    // ı becomes i. The last Σ gives σ, not the word-final ς.
    const FoldCase cases[] = {
        {"İstanbul", "istanbul"},
        {"ISTANBUL", "istanbul"},
        {"ılık", "ilik"},
        {"ILIK", "ilik"},
        {"Ilık", "ilik"},
        {"KÂĞIT", "kağit"},
        {"îmân", "iman"},
        {"Ûmit", "umit"},
        {"ÇĞÖŞÜ", "çğöşü"},
        {"çiçek", "çiçek"},
        {"Straße", "straße"},
        {"ΣΊΣΥΦΟΣ", "σίσυφοσ"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Collation::fold(QString::fromUtf8(c.text)), QString::fromUtf8(c.folded))
            << c.text;
}

TEST(Collation, SortsByTheTurkishAlphabetWithDigitsFirst) {
    // Each list is in ascending order.
    const QStringList orders[] = {
        {"a", "b", "c", "ç", "d", "e", "f", "g", "ğ", "h", "ı", "j", "k", "l", "m", "n",
         "o", "ö", "p", "q", "r", "s", "ş", "t", "u", "ü", "v", "w", "x", "y", "z"},
        {"0", "9", "a", "z"},
        {"cam", "CAN", "cüce", "Çam", "çan", "dam"},
        {"kıl", "Kilim", "kin"},  // ı and i fold alike
        {"oda", "odun", "öde"},
        {"a", "ab", "abc"},
        {"", "0", "a"},
        {"z", "é"},  // outside the alphabet: by code point, after the letters
    };
    // Neighbours are compared with a strict less-than, so two texts that fold alike can't stand
    // side by side; that is why the alphabet list holds ı but no i.
    for (const auto& order : orders)
        for (int i = 0; i + 1 < order.size(); ++i)
            EXPECT_LT(Collation::compare(order[i], order[i + 1]), 0)
                << qPrintable(order[i]) << " < " << qPrintable(order[i + 1]);
}

TEST(Collation, ComparesEqualFoldedTextsAsEqual) {
    EXPECT_EQ(Collation::compare(u"İSTANBUL", u"istanbul"), 0);
    EXPECT_EQ(Collation::compare(u"Ilık", u"ılık"), 0);
    EXPECT_EQ(Collation::compare(u"kâr", u"KAR"), 0);
    EXPECT_NE(Collation::compare(u"çam", u"cam"), 0);
}

struct PrefixCase {
    const char* value;
    const char* prefix;
    bool matches;
};

TEST(Collation, MatchesFoldedPrefixes) {
    // An empty prefix matches the empty text but not "a".
    const PrefixCase cases[] = {
        {"Abdest", "a", true},
        {"acaba", "A", true},
        {"b", "a", false},
        {"istanbul", "İstanbul", true},
        {"istanbul", "ISTANBUL", true},
        {"Ilık", "ılık", true},
        {"Ilık", "ILIK", true},
        {"Ilık", "ıl", true},
        {"çam", "c", false},
        {"cam", "ç", false},
        {"kâğıt", "kağ", true},
        {"kâğıt", "kag", false},
        {"kel", "kelime", false},
        {"", "", true},
        {"a", "", false},
        {"", "a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Collation::hasPrefix(QString::fromUtf8(c.value), QString::fromUtf8(c.prefix)),
                  c.matches)
            << c.value << " / " << c.prefix;
}

TEST(Collation, KeysOrderLikeCompare) {
    // No two of these words fold alike. std::sort isn't stable, so a tie could come out in a
    // different order from each sort and fail the comparison.
    QStringList words = {"zeytin", "Çorba", "çay", "cacık",    "ılık", "İnci", "incir", "ağaç",
                         "Ağa",    "öğle",  "oda", "2. dünya", "10",   "ünlü", "uzun",  "şeker"};
    QStringList byKey = words;
    std::sort(byKey.begin(), byKey.end(), [](const QString& a, const QString& b) {
        return Collation::key(a) < Collation::key(b);
    });
    std::sort(words.begin(), words.end(),
              [](const QString& a, const QString& b) { return Collation::compare(a, b) < 0; });
    EXPECT_EQ(byKey, words);
}

}  // namespace
