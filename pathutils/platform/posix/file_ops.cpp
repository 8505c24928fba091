// POSIX system calls of the file operations.
//
// A path is walked from the root one folder at a time, each folder opened
// relative to the one before with O_NOFOLLOW, so that a symbolic link met
// anywhere ends the walk. What the operations read and change is reached
// through the descriptor of the last folder, never by the path again.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pathutils/internal/exact_object.h"
#include "pathutils/internal/file_ops_platform.h"
#include "pathutils/platform/posix/system.h"

namespace KoPathUtils::platform {

namespace {

using detail::ObjectFacts;

constexpr mode_t kAllWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// Where the object that a path names lives: its folder, reached from the
// root without following a link, and its name in that folder.
struct Location {
    UniqueFd folder;
    std::string name;
    bool must_be_folder = false;  // the path ended with a separator
};

// Walks an absolute path to the folder of its last component. A relative
// path is refused: the current folder's own path, which the text does not
// show, may pass through links. So is the root itself, which has no folder.
bool Locate(const ustring& path, Location& where) {
    std::string native = NativePath(path);
    if (native.empty() || native[0] != '/') return false;
    const std::size_t last = native.find_last_not_of('/');
    if (last == std::string::npos) return false;
    where.must_be_folder = last + 1 < native.size();
    native.resize(last + 1);

    // "." and "..", which the normalised paths given here do not hold, are
    // names that a walk must not meet.
    std::vector<std::string> folders = NamesOfPath(native);
    for (const std::string& name : folders) {
        if (name == "." || name == "..") return false;
    }
    where.name = std::move(folders.back());
    folders.pop_back();
    where.folder = WalkNoFollow(UniqueFd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)), folders);
    return where.folder.valid();
}

ObjectFacts FactsOf(const struct stat& st) {
    ObjectFacts facts{ObjectFacts::Kind::kOther, 0};
    if (S_ISREG(st.st_mode)) facts.kind = ObjectFacts::Kind::kRegularFile;
    if (S_ISDIR(st.st_mode)) facts.kind = ObjectFacts::Kind::kDirectory;
    if (S_ISLNK(st.st_mode)) facts.kind = ObjectFacts::Kind::kLink;
    facts.link_count = static_cast<uint32_t>(std::min<nlink_t>(st.st_nlink, UINT32_MAX));
    return facts;
}

// The status of the located entry, read by its name in the folder held
// open; never of what a link names.
bool ReadEntryFacts(const Location& where, struct stat& st, ObjectFacts& facts) {
    if (fstatat(where.folder.get(), where.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    facts = FactsOf(st);
    return !where.must_be_folder || facts.kind == ObjectFacts::Kind::kDirectory;
}

// rwx bits of one class from the rights of an access entry.
mode_t ClassBits(uint32_t rights) {
    if (rights & kGenericAll) return 07;
    mode_t bits = 0;
    if (rights & kGenericRead) bits |= 04;
    if (rights & kGenericWrite) bits |= 02;
    if (rights & kGenericExecute) bits |= 01;
    return bits;
}

// An object held open by an O_PATH descriptor. Its mode is changed through
// the descriptor's entry in /proc, which leads to the object itself
// whatever has happened to its name since.
class HeldObject {
public:
    explicit HeldObject(const Location& where)
        : fd_(openat(where.folder.get(), where.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)),
          by_descriptor_("/proc/self/fd/" + std::to_string(fd_.get())) {}

    // The facts of the object held, read through its descriptor.
    bool ReadFacts(ObjectFacts& facts) const {
        struct stat st;
        if (!fd_.valid() || fstat(fd_.get(), &st) != 0) return false;
        facts = FactsOf(st);
        return true;
    }

    // The permission and special bits now, or false.
    bool ReadMode(mode_t& mode) const {
        struct stat st;
        if (fstat(fd_.get(), &st) != 0) return false;
        mode = st.st_mode & 07777;
        return true;
    }

    bool ChangeMode(mode_t mode) const { return chmod(by_descriptor_.c_str(), mode) == 0; }

private:
    UniqueFd fd_;
    std::string by_descriptor_;
};

// A refusal by the layer's own rules rather than the system's: no system
// reason is left behind. False.
bool RefusedByRule() {
    errno = 0;
    return false;
}

// A path that ends with a separator names a folder only. False.
bool NotAFolder() {
    errno = ENOTDIR;
    return false;
}

// The read-only attribute as POSIX sees it: read-write adds the owner's
// write bit, read-only clears every write bit.
void ChangeAttribute(const HeldObject& object, int32_t attribute) {
    mode_t current;
    if (!object.ReadMode(current)) return;
    object.ChangeMode(attribute == kAttributeReadWrite ? (current | S_IWUSR)
                                                       : (current & ~kAllWriteBits));
}

// The access entries as permission bits: the owner's from the user entry,
// the group's and others' from the everyone entry. The sticky bit stays;
// the set-id bits stay too, unless others may now write: a program that
// anyone can change must not run with its owner's or group's rights (the
// kernel clears them on such a write for the same reason).
bool ChangeAccess(const HeldObject& object, const AccessPlan& plan) {
    mode_t current;
    if (!object.ReadMode(current)) return false;
    const mode_t everyone = ClassBits(plan.everyone_mask);
    const mode_t permissions = (ClassBits(plan.user_mask) << 6) | (everyone << 3) | everyone;
    const mode_t kept =
        (permissions & (S_IWGRP | S_IWOTH)) ? (current & S_ISVTX) : (current & 07000);
    return object.ChangeMode(kept | permissions);
}

// The grant's three steps: the attribute, the access entries, the
// attribute again. True when the access entries were applied.
bool Grant(const HeldObject& object, const AccessPlan& plan) {
    ChangeAttribute(object, plan.attribute);
    const bool applied = ChangeAccess(object, plan);
    ChangeAttribute(object, plan.attribute);
    return applied;
}

}  // namespace

bool ApplyAccess(const ustring& path, const AccessPlan& plan) {
    Location where;
    if (!Locate(path, where)) return false;
    // Held by an O_PATH descriptor, a FIFO or device is never opened for
    // reading or writing, so the grant cannot block on it.
    const HeldObject object(where);
    ObjectFacts facts;
    if (!object.ReadFacts(facts)) return false;
    if (!detail::MayOpenAccess(facts)) return RefusedByRule();
    if (where.must_be_folder && facts.kind != ObjectFacts::Kind::kDirectory) return NotAFolder();

    return Grant(object, plan);
}

bool ReadStatus(const ustring& path, FileStatus& status) {
    Location where;
    struct stat st;
    ObjectFacts facts;
    if (!Locate(path, where) || !ReadEntryFacts(where, st, facts)) return false;
    if (facts.kind == ObjectFacts::Kind::kLink) return false;
    status.dev = static_cast<uint32_t>(st.st_dev);
    status.ino = static_cast<uint64_t>(st.st_ino);
    status.mode = static_cast<uint32_t>(st.st_mode);
    status.nlink = static_cast<int32_t>(st.st_nlink);
    status.uid = static_cast<int32_t>(st.st_uid);
    status.gid = static_cast<int32_t>(st.st_gid);
    status.rdev = static_cast<uint32_t>(st.st_rdev);
    status.size = static_cast<int64_t>(st.st_size);
    status.blksize = static_cast<uint32_t>(st.st_blksize);
    status.blocks = static_cast<uint64_t>(st.st_blocks);
    status.atime = static_cast<int64_t>(st.st_atime);
    status.mtime = static_cast<int64_t>(st.st_mtime);
    status.ctime = static_cast<int64_t>(st.st_ctime);
    return true;
}

namespace {

// An object whose name has gone from every folder. A removal that took
// away some other object's name, swapped in after the check, leaves the
// one held in place.
bool IsGone(const HeldObject& object) {
    ObjectFacts facts;
    return object.ReadFacts(facts) && facts.link_count == 0;
}

}  // namespace

// The grant and the removal act on one walk. The name is taken out of the
// folder held open: should it be swapped after the check, the removal
// still stays in that folder and takes away a name only (unlinkat removes
// a link itself and refuses a folder without AT_REMOVEDIR, and with it
// refuses anything but a folder). When the object held is not gone at the
// end, its mode is put back as it was before the grant.
bool OpenAccessAndRemove(const ustring& path, const AccessPlan& plan, Removal removal) {
    Location where;
    if (!Locate(path, where)) return false;
    const HeldObject object(where);
    ObjectFacts facts;
    if (!object.ReadFacts(facts)) return false;
    if (where.must_be_folder && facts.kind != ObjectFacts::Kind::kDirectory) return NotAFolder();

    mode_t before = 0;
    const bool grant = detail::MayOpenAccess(facts) && object.ReadMode(before);
    if (grant) Grant(object, plan);
    const bool file = removal == Removal::kOneName;
    const bool removable = file ? detail::MayRemoveAsFile(facts) : detail::MayRemoveAsFolder(facts);
    bool removed = false;
    int reason = 0;  // none of the system's: a refusal by the layer's rules
    if (removable) {
        removed = unlinkat(where.folder.get(), where.name.c_str(), file ? 0 : AT_REMOVEDIR) == 0;
        if (!removed) reason = errno;
    }
    if (grant && !IsGone(object)) {
        object.ChangeMode(before);
        removed = false;
    }
    if (!removed) errno = reason;
    return removed;
}

std::error_code LastSystemError() {
    return errno != 0 ? std::error_code(errno, std::generic_category()) : std::error_code();
}

void ClearSystemError() { errno = 0; }

}  // namespace KoPathUtils::platform
