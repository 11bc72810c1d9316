#include "tests/data/dictionaryfile.h"

#include <QFile>
#include <QStringList>
#include <stdexcept>

#include "tools/jetwriter.h"

void writeDictionary(const QString& path, const std::vector<TTestEntry>& entries,
                     const QString& password) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the test dictionary");
    TJetWriter::TOptions options;
    options.password = password;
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
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the test file");
}
