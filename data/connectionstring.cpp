/*
 * Writes and reads connection strings of key=value entries separated by semicolons. build quotes
 * the values that parse would otherwise cut or trim, so they read back unchanged. parse keeps
 * entries in order, duplicates included, and value chooses among them.
 */
#include "data/connectionstring.h"

#include "base/error.h"

namespace ConnectionString {
namespace {

bool needsQuotes(const QString& value) {
    // parse ends a bare value at a semicolon, trims its outer spaces and takes a leading quote of
    // either kind as an opener. An empty value stays bare and reads back empty.
    return value.contains(u';') || value.contains(u'=') || value.contains(u'"') ||
           value.contains(u'\'') ||
           (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
}

[[noreturn]] void malformed() {
    throw EZeltoError(QStringLiteral("The connection string is malformed"));
}

}  // namespace

QString build(const TEntries& entries) {
    QString out;
    for (const auto& [key, value] : entries) {
        out += key + u'=';
        // The value a;b"c is written as "a;b""c", and parse folds the doubled quote back into one.
        if (needsQuotes(value))
            out += u'"' + QString(value).replace(u'"', QStringLiteral("\"\"")) + u'"';
        else
            out += value;
        out += u';';
    }
    return out;
}

TEntries parse(const QString& text) {
    TEntries entries;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipSpaces = [&] {
        while (i < n && text[i].isSpace()) ++i;
    };
    while (true) {
        skipSpaces();
        if (i == n) break;
        if (text[i] == u';') {
            ++i;
            continue;
        }
        const qsizetype eq = text.indexOf(u'=', i);
        if (eq < 0) malformed();
        const QString key = text.mid(i, eq - i).trimmed();
        // A semicolon in the key means an entry without an equals sign came before: A;B=1 gives
        // the key A;B and is refused.
        if (key.isEmpty() || key.contains(u';')) malformed();
        i = eq + 1;
        skipSpaces();
        QString value;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar quote = text[i++];
            while (true) {
                if (i == n) malformed();
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            skipSpaces();
            // After the closing quote only spaces may precede the semicolon or the end.
            if (i < n && text[i] != u';') malformed();
        } else {
            const qsizetype end = text.indexOf(u';', i);
            value = text.mid(i, (end < 0 ? n : end) - i).trimmed();
            i = end < 0 ? n : end;
        }
        entries.append({key, value});
    }
    return entries;
}

QString value(const TEntries& entries, const QString& key) {
    QString found;
    // No early exit, so the last duplicate wins: Mode=1;mode=2 yields 2. A missing key yields a
    // null string.
    for (const auto& [k, v] : entries)
        if (k.compare(key, Qt::CaseInsensitive) == 0) found = v;
    return found;
}

}  // namespace ConnectionString
