#include "data/fileaccess.h"

#include <io.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <vector>

namespace FileAccess {
namespace {

HANDLE handleOf(std::FILE* stream) { return HANDLE(_get_osfhandle(_fileno(stream))); }

}  // namespace

qint64 size(std::FILE* stream) {
    LARGE_INTEGER bytes{};
    return GetFileSizeEx(handleOf(stream), &bytes) ? qint64(bytes.QuadPart) : -1;
}

bool readAt(std::FILE* stream, void* buffer, qint64 length, qint64 offset) {
    // An offset given with the read: Windows serialises reads on a synchronous handle, each
    // at its own offset. The handle's position moves, which libmdb never relies on: it
    // seeks before each of its reads.
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    DWORD got = 0;
    return length <= MAXDWORD && ReadFile(handleOf(stream), buffer, DWORD(length), &got, &at) &&
           got == length;
}

std::optional<qint64> heldUnits(std::FILE* stream, qint64 size, int unitBytes) {
    FILE_ALLOCATED_RANGE_BUFFER asked{};
    asked.Length.QuadPart = size;
    std::vector<FILE_ALLOCATED_RANGE_BUFFER> ranges(64);
    qint64 held = 0;
    for (;;) {
        DWORD bytes = 0;
        const bool all = DeviceIoControl(handleOf(stream), FSCTL_QUERY_ALLOCATED_RANGES, &asked,
                                         sizeof asked, ranges.data(),
                                         DWORD(ranges.size() * sizeof ranges[0]), &bytes, nullptr);
        if (!all && GetLastError() != ERROR_MORE_DATA) return std::nullopt;
        const size_t count = bytes / sizeof ranges[0];
        for (size_t i = 0; i < count; ++i) {
            const qint64 data = ranges[i].FileOffset.QuadPart;
            const qint64 end = std::min(data + ranges[i].Length.QuadPart, size);
            if (end > data) held += (end + unitBytes - 1) / unitBytes - data / unitBytes;
        }
        if (all || count == 0) return held;
        // The rest of the file, after the last range given.
        const qint64 next =
            ranges[count - 1].FileOffset.QuadPart + ranges[count - 1].Length.QuadPart;
        asked.Length.QuadPart = size - next;
        asked.FileOffset.QuadPart = next;
    }
}

}  // namespace FileAccess
