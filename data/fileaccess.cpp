/*
 * Answers size, read and hole queries on the stream's descriptor, past stdio's buffer.
 */
#include "data/fileaccess.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileAccess {

qint64 size(std::FILE* stream) {
    struct stat st {};
    return fstat(fileno(stream), &st) == 0 ? qint64(st.st_size) : -1;
}

bool readAt(std::FILE* stream, void* buffer, qint64 length, qint64 offset) {
    return pread(fileno(stream), buffer, size_t(length), off_t(offset)) == length;
}

std::optional<qint64> heldUnits(std::FILE* stream, qint64 size, int unitBytes) {
    const int fd = fileno(stream);
    qint64 held = 0;
    for (off_t at = 0; at < size;) {
        const off_t data = lseek(fd, at, SEEK_DATA);
        // ENXIO means no data from here to the end: the count is complete.
        if (data < 0) return errno == ENXIO ? std::optional(held) : std::nullopt;
        off_t hole = lseek(fd, data, SEEK_HOLE);
        if (hole <= data || hole > size) hole = size;
        // Rounds outward, so a partly stored unit counts: with 4096-byte units, data from 4096 to
        // 12288 gives 3 - 1 = 2.
        held += (hole + unitBytes - 1) / unitBytes - data / unitBytes;
        at = hole;
    }
    return held;
}

}  // namespace FileAccess
