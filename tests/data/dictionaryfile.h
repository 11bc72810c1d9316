#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// Dictionary files for the tests, written by the project's own maker library.
struct TTestEntry {
    QString headword;
    QString meaning;
};

void writeDictionary(const QString& path, const std::vector<TTestEntry>& entries,
                     const QString& password = {});
// Entries whose meanings are "meaning of <headword>".
std::vector<TTestEntry> entriesOf(const QStringList& headwords);

QByteArray fileBytes(const QString& path);
void writeFileBytes(const QString& path, const QByteArray& bytes);
// Enough entries for the table's pages to be read in several parts at once: headwords in
// nearly alphabetical order, some of them repeated or in capitals, short meanings.
std::vector<TTestEntry> manyEntries();
