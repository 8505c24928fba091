#pragma once

#include <cstdint>
#include <system_error>

#include "ustring/ustring.h"

// File-system operations of the path layer. Every path is taken in Windows
// syntax and normalised before it reaches the system; each operation answers
// with a boolean and stores no error code.
//
// The operations act only on the exact object that a path names, because
// the tool that uses them runs with raised rights in folders that another
// user controls:
//   - the path must be fully qualified ('X:\...' or '\\server\share\...' on
//     Windows, '\...' that is '/...' on POSIX); a relative path names
//     nothing, since the current folder's own path is out of view. To the
//     operations that change an object (SetPermissions, RemoveFile,
//     RemoveDir) the text must be anchored so before it is normalised, at
//     the root its normal form has: '.:..\C:\x' normalises to 'C:\x', which
//     the caller never named;
//   - no component, the last one included, may be a symbolic link,
//     junction or other reparse point: such a path names nothing;
//   - what an operation checks and what it changes are reached through one
//     descriptor or handle, held open from the check to the change (on
//     POSIX, a removal takes the name out of the folder held open), so
//     nothing that is swapped in elsewhere in between is touched;
//   - a check that cannot be made counts as a refusal: no change, false.
// A path holding U+0000 names nothing too: the system would read only the
// part before it.
namespace KoPathUtils {

// Status of a file-system object.
struct FileStatus {
    uint32_t dev;
    uint64_t ino;
    uint32_t mode;  // file type in the bits 0xF000, permission bits below
    int32_t nlink;
    int32_t uid;
    int32_t gid;
    uint32_t rdev;
    int64_t size;
    uint32_t blksize;  // 0 where the platform reports no block size (Windows)
    uint64_t blocks;   // 0 where the platform reports no block count (Windows)
    int64_t atime;     // seconds since 1970-01-01 UTC
    int64_t mtime;
    int64_t ctime;  // creation time on Windows
};

constexpr uint32_t kFileTypeMask = 0xF000;
constexpr uint32_t kRegularFileType = 0x8000;
constexpr uint32_t kDirectoryType = 0x4000;

// Opens a file's or folder's access from a POSIX-style mode: the read-only
// attribute follows the write bits, and the access list is replaced by one
// entry for everyone and one for the current user. True when the access
// update was applied. Only a regular file with a single name or a folder is
// opened up: a file with a second name (which may stand outside the folder
// being cleaned), a FIFO, socket or device keeps its access, and the
// answer is false. SetPermissions(path, 0777) leaves a read-only file
// writable by everyone. Never raises.
bool SetPermissions(const ustring& path, int32_t mode, bool grant);
bool SetPermissions(const ustring& path, int32_t mode);

// Reads the status of what the path names (trailing separators ignored).
// On failure the record is all zero, unless the path could not even be
// prepared. A link is not followed: its path names nothing. Never raises.
bool GetStatus(const ustring& path, FileStatus& status);
// True when the path names a regular file. Never raises.
bool IsFile(const ustring& path);

// Open the object's access (mode 0777), then delete it: a file (never a
// folder) or an empty folder. True when the deletion succeeded. The path is
// normalised once, and the grant and the deletion act on one opening of
// that text, so both reach the same object. When the object is still there
// at the end, for whatever reason (a folder with entries, a file in use, a
// folder that cannot be written), its access is put back as it was before
// the grant (access list and attributes on Windows, mode on POSIX) and the
// answer is false. On Windows the object is held from the first open to
// the last step so that nobody else can write to it, rename it or delete
// it meanwhile; an object already open that way elsewhere is left alone. A file with a second name
// loses this name only, its access unchanged; when it is read-only, the name goes only where the
// system can delete it without clearing that shared attribute (POSIX; Windows 10 1809 and later),
// else it stays and the answer is false. A link is neither removed nor followed. Raise only what
// preparing the path raises (such as std::bad_alloc).
bool RemoveFile(const ustring& path);
bool RemoveDir(const ustring& path);

// True when the path names an object that the status can be read of:
// GetStatus succeeds. Never raises.
bool Exists(const ustring& path);
// True when the path names a folder (not a link to one). Never raises.
bool IsDirectory(const ustring& path);

// The same operations, which also say why they failed. On success `error`
// is cleared. On failure it holds the reason the system gave for the step
// that failed, as an errno value in std::generic_category()
// (std::errc::no_such_file_or_directory for a missing object,
// permission_denied, directory_not_empty, device_or_resource_busy for a
// file in use); a system reason that has no errno value stays in
// std::system_category(). A path that names nothing to these operations
// (relative, or holding U+0000) gives std::errc::invalid_argument, and an
// object that they refuse to act on by their own rules (a link met on the
// way, a second name, a device, a folder given to RemoveFile) gives
// std::errc::operation_not_permitted. The
// results and what they change are those of the forms above; the removals
// raise what those raise.
bool GetStatus(const ustring& path, FileStatus& status, std::error_code& error);
bool SetPermissions(const ustring& path, int32_t mode, bool grant, std::error_code& error);
bool SetPermissions(const ustring& path, int32_t mode, std::error_code& error);
bool RemoveFile(const ustring& path, std::error_code& error);
bool RemoveDir(const ustring& path, std::error_code& error);

}  // namespace KoPathUtils
