#pragma once

#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringView>
#include <string>
#include <string_view>
#include <vector>

// The values of one text column for every row, kept as UTF-8 in one arena, with the rows in
// ascending collation order for Locate: a binary search over the rows' sort keys. The keys
// are made and sorted on the first search, so a table opens without paying for them.
class TTextIndex {
public:
    TTextIndex();
    void reserve(quint32 rows);
    // Appends the next row's value (rows in storage order).
    void append(QStringView text);
    // Call once after the last append.
    void finish();

    int size() const { return int(textStart_.size()) - 1; }
    QString text(int row) const;
    std::size_t textBytes() const { return utf8_.size(); }

    // The first row in ascending order whose value begins with (partial) or equals the text,
    // letters compared through the collation or, when caseSensitive, also exactly; -1 when
    // none. An empty text matches only an empty value.
    int find(QStringView text, bool partial, bool caseSensitive) const;
    // The first row, counting from row `from` forward and wrapping round, whose value begins
    // with the text through the collation (an empty text: an empty value); -1 when none.
    int findFrom(QStringView text, int from) const;

private:
    // Makes the sort keys and the ascending order, once.
    void sort() const;
    std::string_view keyAt(quint32 position) const;
    // The first sorted position whose key is not below the wanted key.
    quint32 lowerBound(const std::string& wanted) const;
    // Whether the key at a position begins with (partial) or equals the wanted key.
    bool matches(quint32 position, const std::string& wanted, bool partial) const;

    QStringEncoder toUtf8_;
    std::string utf8_;
    std::vector<quint32> textStart_;  // per row, one more at the end
    // Made by sort():
    mutable bool sorted_ = false;
    mutable std::string keys_;                // sort keys in row order, then in sorted order
    mutable std::vector<quint32> keyStart_;   // per row, then per position; one more at the end
    mutable std::vector<quint32> rowAt_;      // row at each sorted position
    mutable std::vector<quint64> leadingAt_;  // first eight key bytes at each sorted position
};
