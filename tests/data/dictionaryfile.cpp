/*
 * Writes test dictionaries through TJetWriter and makes entries to fill them. The raw byte
 * functions let a test take a finished file, alter a copy and put it back. Both writers replace
 * what the path held and throw std::runtime_error if it cannot be opened, while fileBytes gives an
 * empty array instead.
 */
#include "tests/data/dictionaryfile.h"

#include <QFile>
#include <QStringList>
#include <array>
#include <stdexcept>

#include "tools/jetwriter.h"

void writeDictionary(const QString& path, const std::vector<TTestEntry>& entries,
                     const QString& password) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the test dictionary");
    TJetWriter::TOptions options;
    options.password = password;
    // A fixed date, so the clock of the test run does not enter the file here.
    options.creationDate = QDateTime(QDate(2024, 5, 17), QTime(10, 30));
    TJetWriter writer(file, options);
    for (const auto& e : entries) writer.addEntry(e.headword, e.meaning);
    writer.finish();
}

std::vector<TTestEntry> entriesOf(const QStringList& headwords) {
    std::vector<TTestEntry> entries;
    for (const QString& h : headwords) entries.push_back({h, QStringLiteral("meaning of ") + h});
    return entries;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as a failure too, so no test runs on half a file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the test file");
}

std::vector<TTestEntry> manyEntries() {
    constexpr int kCount = 12000;
    const QString syllables[] = {QStringLiteral("ça"), QStringLiteral("de"), QStringLiteral("ğı"),
                                 QStringLiteral("ko"), QStringLiteral("öz"), QStringLiteral("şu")};
    std::vector<TTestEntry> entries;
    // For i = 97 the place is 97 * 7919 % 12000 = 143, so the word of entry 143 turns up early.
    for (int i = 0; i < kCount; ++i) {
        // Every 97th stored out of its place, every 50th a capitalised copy of the one before.
        const int n = 3 * (i % 97 == 0 ? (i * 7919) % kCount : i);
        QString word;
        // Writes n in base 6, highest digit first, one syllable a digit: n = 6 gives
        // "çaçaçaçadeça". n stays below 36000 and six digits reach 46655, so different n give
        // different words.
        for (int k = 5; k >= 0; --k)
            word += syllables[n / std::array{1, 6, 36, 216, 1296, 7776}[k] % 6];
        if (i % 50 == 1) word = entries.back().headword.toUpper();
        entries.push_back({word, QStringLiteral("anlam %1").arg(i)});
    }
    return entries;
}
