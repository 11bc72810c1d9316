#pragma once

#include <QString>
#include <QtGlobal>

// What tells one state of a file from another without reading it: its identity, its size and
// its modification and change times. Copying over a file in place keeps its identity but
// moves its change time; another file put at the path is another identity.
struct TFileStamp {
    static TFileStamp of(const QString& path);

    bool operator==(const TFileStamp&) const = default;

    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
};
