#include "data/filestamp.h"

#include <windows.h>

namespace {

// FILETIME's 100 ns ticks since 1601 as nanoseconds since 1970, which a qint64 holds.
qint64 nanoseconds(const FILETIME& time) {
    const qint64 ticks = qint64(quint64(time.dwHighDateTime) << 32 | time.dwLowDateTime);
    return (ticks - 116444736000000000) * 100;
}

}  // namespace

// Windows lets no program replace, rename or remove a file that the reader holds open
// without sharing its deletion (as the C library opens it): only writes in place change it,
// which move its last write time or size. These are had without opening the file: under
// Wine a handle opened, asked and closed made the store's checks several times slower, and
// the check comes with every value read.
TFileStamp TFileStamp::of(const QString& path) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExW(reinterpret_cast<const wchar_t*>(path.utf16()), GetFileExInfoStandard,
                              &info))
        return {};
    TFileStamp stamp;
    stamp.exists = true;
    stamp.size = qint64(quint64(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    stamp.modifiedNs = nanoseconds(info.ftLastWriteTime);
    return stamp;
}
