#pragma once

// How the Windows file layer fills a status record from what a handle
// reports, as the C runtime's 64-bit status call would. Pure, so that the
// mapping is tested on every platform. Internal to the pathutils library.

#include <cstdint>

#include "pathutils/file_ops.h"

namespace KoPathUtils::detail {

// What a handle to a file or folder reports of it.
struct WindowsFileFacts {
    bool folder;
    bool read_only;        // FILE_ATTRIBUTE_READONLY
    uint32_t link_count;   // nNumberOfLinks
    uint64_t size;         // in bytes
    uint64_t access_time;  // file times: 100 ns steps since 1601-01-01 UTC
    uint64_t write_time;
    uint64_t creation_time;
};

// Fills `status` (already zeroed) for the object that `path`, a fully
// qualified path in Windows syntax, names:
//   dev, rdev  the drive number: 0 for A:, 2 for C:, 0 for a share
//   mode       folder or regular file; read for all, write unless
//              read-only, execute for folders and .exe .com .bat .cmd in
//              any case
//   nlink      the link count, at most 32767
//   size       the size
//   atime, mtime, ctime  the access, write and creation times as seconds
//              since 1970 (before 1970: negative, rounded toward zero)
// ino, uid, gid, blksize and blocks stay 0, as the C runtime leaves them.
void FillWindowsStatus(const char16_t* path, const WindowsFileFacts& facts, FileStatus& status);

}  // namespace KoPathUtils::detail
