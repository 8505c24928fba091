#pragma once

#include <string>
#include <vector>

#include "pathutils/platform/scoped_handle.h"
#include "ustring/ustring.h"

// What the POSIX file layer and the driver's POSIX services share of the
// system: the owner of a descriptor, the walk down folders, one descriptor
// per step, and the spelling of a UTF-16 path for the kernel. Used
// only by files built for POSIX (the platform/posix/ folders).
namespace KoPathUtils::platform {

// An open file descriptor.
struct FdTraits {
    using Handle = int;
    static int Invalid() { return -1; }
    static bool IsValid(int fd) { return fd >= 0; }
    static void Close(int fd);
};
using UniqueFd = ScopedHandle<FdTraits>;

// What a walk down folders does with what it meets beside folders.
struct WalkRules {
    // How a symbolic link on the way is taken.
    enum class Links {
        kRefuse,  // any link ends the walk
        // A link owned by root or the effective user, in a folder owned by
        // one of them, is followed (at most 40 in one walk); any other
        // link ends the walk.
        kFollowTrusted,
    };
    Links links = Links::kRefuse;
    // Every folder on the way, the first one included, belongs to root or
    // the effective user. A folder of anyone else ends the walk: whoever
    // owns it may have put anything below it, and a process that holds
    // more rights than that owner must not act there on their behalf.
    bool trusted_owners_only = false;
    // A missing folder is made (mode 0700) in the folder held before it,
    // by its name there, and then opened as any other.
    bool make_missing = false;
};

// Opens the folder `name` in the open folder `parent` as the base of
// further calls only (O_PATH: no read access is needed), never following a
// link: a link, or anything but a folder, gives an invalid owner.
UniqueFd OpenFolderNoFollow(int parent, const std::string& name);

// Walks `names` down from the open folder `start`, one descriptor per step,
// each folder opened in the one before by its name there, so that no name
// is looked up twice. "." is skipped; ".." leads to the parent of the
// folder held (the root stays the root). The last folder, or an invalid
// owner when a step ends the walk under `rules`, when a name is missing
// (and not to be made) or is not a folder. With `resolved` given, it must
// hold the path of `start` ("/" for the root); it becomes the path of the
// folder reached, with every link resolved.
UniqueFd Walk(UniqueFd start, const std::vector<std::string>& names, const WalkRules& rules,
              std::string* resolved = nullptr);

// Walk from the root: `path` must be absolute.
UniqueFd WalkFromRoot(const std::string& path, const WalkRules& rules,
                      std::string* resolved = nullptr);

// The names of a native path between its slashes, empty ones (a repeated
// or trailing slash) skipped: "/a//b/" gives "a" and "b".
std::vector<std::string> NamesOfPath(const std::string& path);

// Walk with the rules of the file layer: no link is followed, anyone's
// folders are entered, nothing is made.
UniqueFd WalkNoFollow(UniqueFd start, const std::vector<std::string>& names);

// The POSIX spelling of a path in Windows syntax: its code points as UTF-8
// bytes, as ustring::encode_utf8 writes them (a surrogate value as its own
// three bytes), with every backslash turned into a slash. Text that came
// from UTF-8 gets exactly its bytes back, whatever they were, as long as
// the lenient decoder kept them apart.
std::string NativePath(const ustring& windows_path);

}  // namespace KoPathUtils::platform
