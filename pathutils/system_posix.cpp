/*
 * Owns POSIX file descriptors, opens folders one name at a time without following links, and turns
 * a UTF-16 Windows-syntax path into UTF-8 bytes with slashes. WalkNoFollow passes each folder it
 * opens to OpenFolderNoFollow as the parent of the next name. Move-assigning the result closes the
 * previous folder, so only one descriptor stays open between steps.
 */
#include "pathutils/system_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "ustring/ustring.h"

namespace KoPathUtils::platform {

namespace {

void AppendUtf8(std::string& out, uint32_t c) {
    char bytes[4];
    out.append(bytes, ustring::encode_utf8(c, bytes));
}

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
}

UniqueFd OpenFolderNoFollow(int parent, const std::string& name) {
    return UniqueFd(openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

UniqueFd WalkNoFollow(UniqueFd start, const std::vector<std::string>& names) {
    UniqueFd folder = std::move(start);
    for (const std::string& name : names) {
        // Once one open fails, the remaining names are skipped and the invalid owner is returned.
        if (!folder.valid()) break;
        // The child is opened while the parent is still held; only the assignment then closes the
        // parent through reset.
        folder = OpenFolderNoFollow(folder.get(), name);
    }
    return folder;
}

std::string NativePath(const char16_t* windows_path) {
    std::string out;
    for (const char16_t* p = windows_path; *p != 0; ++p) {
        uint32_t c = *p;
        if (c == u'\\') {
            c = u'/';
        } else if (IsHighSurrogate(c) && IsLowSurrogate(p[1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(p[1]) - 0xDC00);
            ++p;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace KoPathUtils::platform
