#pragma once

#include <string>
#include <vector>

// What the POSIX file layer and the driver's POSIX services share of the
// system: the owner of a descriptor, the walk down folders that never
// follows a link, and the spelling of a UTF-16 path for the kernel. Used
// only by files built for POSIX (*_posix.cpp).
namespace KoPathUtils::platform {

// One open file descriptor, closed when the owner goes.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(-1); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes the descriptor held so far and holds `fd`.
    void reset(int fd);
    // Hands the descriptor over to the caller, who closes it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Opens the folder `name` in the open folder `parent` as the base of
// further calls only (O_PATH: no read access is needed), never following a
// link: a link, or anything but a folder, gives an invalid owner.
UniqueFd OpenFolderNoFollow(int parent, const std::string& name);

// Walks `names` down from the open folder `start`, each folder opened in
// the one before by OpenFolderNoFollow, so that a link met at any depth
// ends the walk. The last folder, or an invalid owner.
UniqueFd WalkNoFollow(UniqueFd start, const std::vector<std::string>& names);

// The POSIX spelling of a path held as UTF-16 in Windows syntax: UTF-8
// bytes, with every backslash turned into a slash. A surrogate pair gives
// the four bytes of its code point; any other surrogate unit, high or low,
// is written as its own three-byte sequence, as ustring::encode_utf8 writes
// a surrogate value, so that no unit is lost and no two texts meet.
std::string NativePath(const char16_t* windows_path);

}  // namespace KoPathUtils::platform
