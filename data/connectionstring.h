#pragma once

#include <QList>
#include <QPair>
#include <QString>

// OLE DB style connection strings: "key=value;" entries, a value in double quotes (inner
// quotes doubled) when it holds ';', '=', a quote or leading or trailing blanks.
namespace ConnectionString {

using TEntries = QList<QPair<QString, QString>>;

QString build(const TEntries& entries);
// Throws EZeltoError on a malformed string; the message never repeats the string.
TEntries parse(const QString& text);
// The value of the last entry with that key (keys without regard to case); empty when none.
QString value(const TEntries& entries, const QString& key);

}  // namespace ConnectionString
