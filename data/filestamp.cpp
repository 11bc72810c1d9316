/*
 * Takes a file's stamp from one stat call, so its fields describe the same moment.
 */
#include "data/filestamp.h"

#include <sys/stat.h>

#include <QFile>

namespace {

qint64 nanoseconds(const timespec& time) { return qint64(time.tv_sec) * 1000000000 + time.tv_nsec; }

}  // namespace

TFileStamp TFileStamp::of(const QString& path) {
    struct stat info = {};
    // Any failure gives the default stamp, so two failures compare equal.
    if (stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return {true,
            quint64(info.st_dev),
            quint64(info.st_ino),
            qint64(info.st_size),
            nanoseconds(info.st_mtim),
            nanoseconds(info.st_ctim)};
}
