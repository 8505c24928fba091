#pragma once

// The decisions that keep the file operations on the exact object a path
// names. The platform layers read the facts from one open descriptor or
// handle and act on that same descriptor or handle; what they may do is
// decided here, with no system call, so that the rules are the same and are
// tested on every platform. Internal to the pathutils library.

#include <cstdint>
#include <string>

namespace KoPathUtils::detail {

// What a descriptor or handle reports about the object it holds.
struct ObjectFacts {
    enum class Kind {
        kRegularFile,
        kDirectory,
        kLink,   // a symbolic link, junction or other reparse point
        kOther,  // a FIFO, socket, device or anything else
    };
    Kind kind;
    uint32_t link_count;  // names of the object in the file system
};

// The grant changes access only on a regular file or a folder that is not
// a link, and not on a file with more than one name: another of its names
// may stand outside the folder being cleaned, and the grant would open that
// file there too.
bool MayOpenAccess(const ObjectFacts& facts);

// A file removal takes away one name of anything but a folder or a link;
// the object itself goes only with its last name.
bool MayRemoveAsFile(const ObjectFacts& facts);

// A folder removal acts only on a folder that is not a link.
bool MayRemoveAsFolder(const ObjectFacts& facts);

// True when `final_path`, the path that the system reports for an open
// handle, names the same place as `long_path` (from LongPathForm): equal
// up to the case of ASCII letters and trailing separators. A link or
// junction anywhere on the way makes the two differ.
bool IsSameFinalPath(const std::u16string& long_path, const std::u16string& final_path);

}  // namespace KoPathUtils::detail
