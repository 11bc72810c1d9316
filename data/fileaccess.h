#pragma once

#include <QtGlobal>
#include <cstdio>
#include <optional>

// What the reader asks of an open file beyond libmdb's own reads, on every platform alike:
// the POSIX calls (fileaccess.cpp) or their Win32 equivalents (windows/fileaccess.cpp).
namespace FileAccess {

// The size of the open file; -1 when it cannot be told.
qint64 size(std::FILE* stream);

// Reads length bytes at offset without moving the stream's position, so that several
// threads may read the one file at once. False when fewer bytes came.
bool readAt(std::FILE* stream, void* buffer, qint64 length, qint64 offset);

// How many of the units (of unitBytes each) in the first size bytes hold data the file
// system has stored: a sparse file's holes hold none. None where the file system cannot
// tell.
std::optional<qint64> heldUnits(std::FILE* stream, qint64 size, int unitBytes);

}  // namespace FileAccess
