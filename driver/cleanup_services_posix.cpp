#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/cleanup_services.h"
#include "driver/names.h"
#include "pathutils/system_posix.h"
#include "ustring/ustring.h"

// The POSIX stand-ins for the Windows services:
//   local application data  $XDG_DATA_HOME when it is absolute, else
//                           $HOME/.local/share (HOME must be absolute);
//                           created with its parents, mode 0700
//   classes root            ${XDG_CONFIG_HOME or $HOME/.config}/registry/
//                           HKEY_CLASSES_ROOT; key A\B\C is the directory
//                           A/B/C below it and its values are the regular
//                           files inside that directory
// Below the configuration folder no symbolic link is ever followed.

namespace {

using KoPathUtils::platform::NativePath;
using KoPathUtils::platform::UniqueFd;

// The value of an environment variable when it is an absolute path, else "".
std::string AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

// $<xdg_name> when absolute, else $HOME/<fallback>, else "" (no usable HOME).
std::string XdgFolder(const char* xdg_name, const char* fallback) {
    std::string folder = AbsoluteFromEnvironment(xdg_name);
    if (!folder.empty()) return folder;
    const std::string home = AbsoluteFromEnvironment("HOME");
    return home.empty() ? home : home + "/" + fallback;
}

// mkdir -p with mode 0700 for every folder it has to make.
bool MakeFolderWithParents(const std::string& folder) {
    for (std::string::size_type slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        mkdir(folder.substr(0, slash).c_str(), 0700);
    }
    mkdir(folder.c_str(), 0700);
    struct stat status;
    return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The key's names as folder names. Gives nothing when a name is "." or
// "..", or holds a slash, since none of these can stand for one key name in
// a directory tree.
std::vector<std::string> KeyNames(const char16_t* key) {
    std::vector<std::string> names;
    for (const std::u16string& name : SplitKeyPath(key)) {
        if (name == u"." || name == u".." || name.find(u'/') != std::u16string::npos) return {};
        names.push_back(NativePath(name.c_str()));
    }
    return names;
}

// Whether this process may take entries out of the open folder `folder`:
// it may write to and search it, and, when the folder is sticky, it owns
// the folder or `entry` or has the rights to act as any owner.
bool MayRemoveEntriesOf(int folder, const struct stat& entry) {
    struct stat status;
    if (faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0 || fstat(folder, &status) != 0)
        return false;
    const uid_t me = geteuid();
    return !(status.st_mode & S_ISVTX) || me == 0 || me == status.st_uid || me == entry.st_uid;
}

// Removes the folder `name` in `parent` with the regular files in it, but
// only when every entry is a regular file: a subfolder is a subkey, and a
// link or any other kind of entry is left alone with the whole key. A key
// is removed whole or not at all: when the folder itself could not be
// removed afterwards, none of its values goes first.
bool RemoveKeyFolder(int parent, const std::string& name) {
    // Opened for reading, to list the values; never through a link.
    UniqueFd key(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat key_status;
    if (!key.valid() || fstat(key.get(), &key_status) != 0 ||
        !MayRemoveEntriesOf(parent, key_status)) {
        return false;
    }
    DIR* listing = fdopendir(key.get());
    if (listing == nullptr) return false;
    const int key_fd = key.release();  // now owned by the listing

    std::vector<std::string> values;
    bool only_values = true;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(listing);
        if (entry == nullptr) {
            only_values = errno == 0;  // a failed listing is not a complete one
            break;
        }
        const std::string entry_name = entry->d_name;
        if (entry_name == "." || entry_name == "..") continue;
        struct stat status;
        if (fstatat(key_fd, entry_name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode) || !MayRemoveEntriesOf(key_fd, status)) {
            only_values = false;
            break;
        }
        values.push_back(entry_name);
    }
    if (only_values) {
        for (const std::string& value : values) unlinkat(key_fd, value.c_str(), 0);
    }
    closedir(listing);
    return only_values && unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

// A folder path as UTF-16 text. The text goes on in Windows syntax, where a
// backslash separates names, and comes back to bytes in the file layer
// through NativePath: only a path that survives the round trip unchanged
// (UTF-8 that decodes, no backslash) is given; else "".
std::u16string Utf16Text(const std::string& path) {
    if (path.find('\\') != std::string::npos) return u"";
    ustring text(path.c_str());
    const char16_t* units = text.wide_c_str();
    return NativePath(units) == path ? std::u16string(units) : std::u16string();
}

class PosixCleanupServices final : public CleanupServices {
public:
    bool LookUpLocalAppDataFolder(char16_t (&folder)[kFolderTextUnits]) override {
        const std::string path = XdgFolder("XDG_DATA_HOME", ".local/share");
        if (path.empty() || !MakeFolderWithParents(path)) return false;
        const std::u16string wide = Utf16Text(path);
        if (wide.empty() || wide.size() >= kFolderTextUnits) return false;
        wide.copy(folder, wide.size());
        folder[wide.size()] = u'\0';
        return true;
    }

    std::u16string ResolveFolder(const char16_t* folder) override {
        // The canonical path: every link followed, every "." and ".." gone,
        // as the kernel reads them. A backslash is part of a POSIX name, and
        // no such name is carried in Windows syntax.
        if (std::u16string(folder).find(u'\\') != std::u16string::npos) return u"";
        char* resolved = realpath(NativePath(folder).c_str(), nullptr);
        if (resolved == nullptr) return u"";
        const std::string canonical(resolved);
        std::free(resolved);
        struct stat status;
        if (stat(canonical.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return u"";
        return Utf16Text(canonical);
    }

    bool DeleteClassesRootKey(const char16_t* key) override {
        const std::string config = XdgFolder("XDG_CONFIG_HOME", ".config");
        std::vector<std::string> names = KeyNames(key);
        if (config.empty() || names.empty()) return false;
        names.insert(names.begin(), {"registry", "HKEY_CLASSES_ROOT"});
        const std::string key_folder = names.back();
        names.pop_back();

        // The configuration folder itself is trusted; below it no link is followed.
        const UniqueFd parent = KoPathUtils::platform::WalkNoFollow(
            UniqueFd(open(config.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), names);
        return parent.valid() && RemoveKeyFolder(parent.get(), key_folder);
    }
};

}  // namespace

CleanupServices& PlatformCleanupServices() {
    static PosixCleanupServices services;
    return services;
}
