#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/cleanup_services.h"
#include "driver/names.h"
#include "pathutils/platform/posix/system.h"
#include "ustring/ustring.h"

// The POSIX stand-ins for the Windows services:
//   local application data  $XDG_DATA_HOME when it is absolute, else
//                           $HOME/.local/share (HOME must be absolute);
//                           created with its parents, mode 0700
//   classes root            ${XDG_CONFIG_HOME or $HOME/.config}/registry/
//                           HKEY_CLASSES_ROOT; key A\B\C is the directory
//                           A/B/C below it and its values are the regular
//                           files inside that directory
// Both folders are reached from the root one descriptor per step. The
// tool may run with more rights than the user whose folders these are (as
// root through sudo, with that user's HOME), so every folder on the way
// must belong to root or the effective user, and a link is followed only
// when one of them owns it and the folder it stands in: whatever anyone
// else owns may have been put there to steer the tool, and ends the step
// before anything is made or changed. Below the configuration folder no
// symbolic link is ever followed.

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

// The walk to the data folder and the configuration folder.
KoPathUtils::platform::WalkRules TrustedWalk(bool make_missing) {
    KoPathUtils::platform::WalkRules rules;
    rules.links = KoPathUtils::platform::WalkRules::Links::kFollowTrusted;
    rules.trusted_owners_only = true;
    rules.make_missing = make_missing;
    return rules;
}

// The key's names as folder names. Gives nothing when a name is "." or
// "..", or holds a slash, since none of these can stand for one key name in
// a directory tree.
std::vector<std::string> KeyNames(const char16_t* key) {
    std::vector<std::string> names;
    for (const std::u16string& name : SplitKeyPath(key)) {
        if (name == u"." || name == u".." || name.find(u'/') != std::u16string::npos) return {};
        names.push_back(NativePath(ustring(name.c_str())));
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

// The name a key's folder takes while its values go: out of reach of the
// key's own name, so that nothing added under that name meanwhile is lost.
std::string AsideName(const std::string& name) {
    return name + ".tarn-removing." + std::to_string(getpid());
}

bool IsSameObject(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The names of the entries of the open folder `key` when every one is a
// regular file this process may remove; false when any is not, or when
// the folder cannot be listed whole. Takes over `key`.
bool ListValues(UniqueFd key, std::vector<std::string>& values) {
    DIR* listing = fdopendir(key.get());
    if (listing == nullptr) return false;
    const int key_fd = key.release();  // now owned by the listing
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
    closedir(listing);
    return only_values;
}

// Removes the folder `name` in `parent` with the regular files in it, but
// only when every entry is a regular file: a subfolder is a subkey, and a
// link or any other kind of entry is left alone with the whole key. A key
// is removed whole or not at all: the folder is first renamed aside in
// its parent, so that nothing can be added to the key while its values
// go, and it is put back under its name when anything but a value is
// found or the emptied folder cannot be removed.
bool RemoveKeyFolder(int parent, const std::string& name) {
    // Opened for reading, to list the values; never through a link.
    UniqueFd key(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat key_status;
    if (!key.valid() || fstat(key.get(), &key_status) != 0 ||
        !MayRemoveEntriesOf(parent, key_status)) {
        return false;
    }
    const std::string aside = AsideName(name);
    if (renameat2(parent, name.c_str(), parent, aside.c_str(), RENAME_NOREPLACE) != 0) return false;
    const auto put_back = [&] {
        renameat2(parent, aside.c_str(), parent, name.c_str(), RENAME_NOREPLACE);
        return false;
    };
    struct stat moved;
    if (fstatat(parent, aside.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0 ||
        !IsSameObject(moved, key_status)) {
        return put_back();  // the name was swapped after the check
    }
    const int key_fd = key.get();
    std::vector<std::string> values;
    if (!ListValues(UniqueFd(dup(key_fd)), values)) return put_back();
    for (const std::string& value : values) unlinkat(key_fd, value.c_str(), 0);
    return unlinkat(parent, aside.c_str(), AT_REMOVEDIR) == 0 || put_back();
}

// A folder path as UTF-16 text. The text goes on in Windows syntax, where a
// backslash separates names, is read back into code points as a path, and
// comes back to bytes in the file layer through NativePath: only a path
// that survives that round trip unchanged (UTF-8 that decodes, no
// backslash) is given; else "".
std::u16string Utf16Text(const std::string& path) {
    if (path.find('\\') != std::string::npos) return u"";
    ustring text(path.c_str());
    const char16_t* units = text.wide_c_str();
    return NativePath(ustring(units)) == path ? std::u16string(units) : std::u16string();
}

class PosixCleanupServices final : public CleanupServices {
public:
    bool LookUpLocalAppDataFolder(char16_t (&folder)[kFolderTextUnits]) override {
        // A text that cannot be handed on is refused before anything is made.
        const std::string path = XdgFolder("XDG_DATA_HOME", ".local/share");
        const std::u16string wide = path.empty() ? u"" : Utf16Text(path);
        if (wide.empty() || wide.size() >= kFolderTextUnits ||
            !KoPathUtils::platform::WalkFromRoot(path, TrustedWalk(true)).valid()) {
            return false;
        }
        wide.copy(folder, wide.size());
        folder[wide.size()] = u'\0';
        return true;
    }

    std::u16string ResolveFolder(const char16_t* folder) override {
        // The folder as the kernel reads it: every link followed, every
        // "." and ".." gone. A backslash is part of a POSIX name, and no
        // such name is carried in Windows syntax.
        if (std::u16string(folder).find(u'\\') != std::u16string::npos) return u"";
        std::string resolved;
        if (!KoPathUtils::platform::WalkFromRoot(NativePath(ustring(folder)), TrustedWalk(false),
                                                 &resolved)
                 .valid()) {
            return u"";
        }
        return Utf16Text(resolved);
    }

    bool DeleteClassesRootKey(const char16_t* key) override {
        const std::string config = XdgFolder("XDG_CONFIG_HOME", ".config");
        std::vector<std::string> names = KeyNames(key);
        if (config.empty() || names.empty()) return false;
        names.insert(names.begin(), {"registry", "HKEY_CLASSES_ROOT"});
        const std::string key_folder = names.back();
        names.pop_back();

        // Below the configuration folder no link is followed.
        KoPathUtils::platform::WalkRules below = TrustedWalk(false);
        below.links = KoPathUtils::platform::WalkRules::Links::kRefuse;
        const UniqueFd parent = KoPathUtils::platform::Walk(
            KoPathUtils::platform::WalkFromRoot(config, TrustedWalk(false)), names, below);
        return parent.valid() && RemoveKeyFolder(parent.get(), key_folder);
    }
};

}  // namespace

CleanupServices& PlatformCleanupServices() {
    static PosixCleanupServices services;
    return services;
}
