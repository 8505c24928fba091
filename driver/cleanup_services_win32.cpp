#include <windows.h>
#include <shlobj.h>
#include <userenv.h>
#include <winternl.h>

#include <climits>
#include <string>
#include <vector>

#include "driver/cleanup_services.h"
#include "driver/names.h"
#include "driver/trusted_folder.h"
#include "pathutils/system_win32.h"
#include "pathutils/windows_path_forms.h"

static_assert(kFolderTextUnits >= MAX_PATH, "the folder lookup writes up to MAX_PATH units");
static_assert((CSIDL_LOCAL_APPDATA | CSIDL_FLAG_DONT_VERIFY) == 0x401C,
              "local application data, not created");

// Deletes the key that the handle holds; a registry link held open as
// itself is deleted itself, never its target.
extern "C" NTSYSAPI NTSTATUS NTAPI NtDeleteKey(HANDLE key);

namespace {

using KoPathUtils::platform::kShareAll;
using KoPathUtils::platform::UniqueHandle;
using KoPathUtils::platform::Wide;

// One open key, released when the owner goes. Null holds nothing.
template <typename Held, auto Release>
class Owned {
public:
    Owned() = default;
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { reset(nullptr); }
    Held get() const { return held_; }
    bool valid() const { return held_ != nullptr; }
    void reset(Held held) {
        if (held_ != nullptr) Release(held_);
        held_ = held;
    }

private:
    Held held_ = nullptr;
};
using UniqueKey = Owned<HKEY, RegCloseKey>;

// True unless the open key is certainly not a registry link: a link holds
// its target in the value "SymbolicLinkValue", which can be read when the
// key was opened with REG_OPTION_OPEN_LINK. A key whose values cannot be
// asked counts as a link.
bool MayBeRegistryLink(HKEY key) {
    return RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, nullptr, nullptr, nullptr) !=
           ERROR_FILE_NOT_FOUND;
}

bool HasSubkeys(HKEY key) {
    DWORD subkeys = 0;
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
           subkeys != 0;
}

// How a walk down one classes tree ended.
enum class KeyWalk { kDeleted, kAbsent, kRefused };

// Walks `names` below `root` one name at a time, each opened relative to
// the key before it with REG_OPTION_OPEN_LINK, so that a registry link is
// opened itself rather than followed, and deletes the last key through its
// own handle. A link anywhere, a subkey or a failed check refuses. The
// last key is deleted by the handle that was checked, so no name is looked
// up again in between; should it be a link after all, only the link goes.
KeyWalk DeleteBelow(HKEY root, const std::vector<std::u16string>& names) {
    UniqueKey current;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        HKEY next = nullptr;
        const LONG opened =
            RegOpenKeyExW(i == 0 ? root : current.get(), Wide(names[i].c_str()),
                          REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE | (last ? DELETE : 0), &next);
        if (opened == ERROR_FILE_NOT_FOUND) return KeyWalk::kAbsent;
        if (opened != ERROR_SUCCESS) return KeyWalk::kRefused;
        current.reset(next);
        if (MayBeRegistryLink(current.get())) return KeyWalk::kRefused;
    }
    if (HasSubkeys(current.get())) return KeyWalk::kRefused;
    return NT_SUCCESS(NtDeleteKey(current.get())) ? KeyWalk::kDeleted : KeyWalk::kRefused;
}

// ---- The local application-data folder ----
//
// The tool runs with administrator rights, but the folder lookup follows
// the user's own setting "Local AppData" (User Shell Folders), which any
// program of that user may change. So the only folder trusted as it stands
// is the user's profile folder, which the machine's profile list names for
// the process's token (not USERPROFILE, which the user sets). The looked-up
// folder is trusted only when it lies in the profile folder, both resolved
// with every link followed, and nothing below it is. Otherwise the
// settings-file step is skipped: nothing is made and nothing is changed.
//
// The lookup is asked for the path only, never to make the folder: it
// would make a missing folder wherever the setting points, with the tool's
// rights, before anything could be checked. The decision comes first,
// taken on the folder when it exists, else on its nearest existing
// ancestor. The missing folders are then made here, one at a time, each by
// its name in the folder made or checked before it, held open, so that no
// name is looked up again in between and no link is followed; the result
// is checked once more.

// Opens an existing file or folder by its path, following every link.
HANDLE OpenFollowingLinks(const std::u16string& path) {
    const HANDLE handle = CreateFileW(Wide(path.c_str()), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// The plain final path of the folder that `folder` holds: the text that
// the system itself uses for it, with no link left in it. Empty when it is
// not a folder or the system cannot tell.
std::u16string ResolvedFolderOf(HANDLE folder) {
    BY_HANDLE_FILE_INFORMATION info;
    if (folder == nullptr || !GetFileInformationByHandle(folder, &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return u"";
    }
    return KoPathUtils::PlainFormOfFinalPath(KoPathUtils::platform::FinalPathOf(folder));
}

// The profile folder as the profile list names it and as it resolves.
struct ProfileFolder {
    std::u16string named;
    std::u16string resolved;
};

ProfileFolder LookUpProfileFolder() {
    UniqueHandle token;
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return {};
    token.reset(opened);
    DWORD units = 0;
    GetUserProfileDirectoryW(token.get(), nullptr, &units);  // asks for the length
    if (units == 0) return {};
    std::u16string named(units, u'\0');
    if (!GetUserProfileDirectoryW(token.get(), Wide(&named[0]), &units)) return {};
    const std::size_t end = named.find(u'\0');
    if (end == std::u16string::npos) return {};
    named.resize(end);
    UniqueHandle folder;
    folder.reset(OpenFollowingLinks(named));
    return {named, ResolvedFolderOf(folder.get())};
}

// Makes the folder `name` in the folder that `parent` holds, by its name in
// that folder rather than by a path, and opens it as itself: a name that
// is already there, a link or anything else, is refused.
HANDLE MakeFolderIn(HANDLE parent, const std::u16string& name) {
    if (name.size() > USHRT_MAX / sizeof(wchar_t))
        return nullptr;  // a name's length in bytes is 16-bit
    UNICODE_STRING object_name;
    object_name.Buffer = const_cast<wchar_t*>(Wide(name.c_str()));
    object_name.Length = object_name.MaximumLength = USHORT(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, parent, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE made = nullptr;
    const NTSTATUS status = NtCreateFile(
        &made, FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
        kShareAll, FILE_CREATE,
        FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    return NT_SUCCESS(status) ? made : nullptr;
}

// Opens the folder that `steps` name when it exists, else its nearest
// existing ancestor, following links; `existing` tells how many names were
// found. Null when a name cannot be told missing or present.
HANDLE OpenNearestExisting(const FolderSteps& steps, std::size_t& existing) {
    for (existing = steps.names.size();; --existing) {
        const HANDLE handle = OpenFollowingLinks(steps.Through(existing));
        if (handle != nullptr) return handle;
        const DWORD error = GetLastError();
        if (existing == 0 || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND))
            return nullptr;
    }
}

// The looked-up folder, made when missing, resolved; empty when it does not
// lie in the profile folder, or when that cannot be told.
std::u16string TrustedLocalAppData(const std::u16string& looked_up) {
    const ProfileFolder profile = LookUpProfileFolder();
    if (profile.resolved.empty()) return u"";
    // Nothing outside the profile is even opened: a path on another machine
    // would be reached with the tool's rights.
    if (!LiesInFolder(looked_up, profile.named) && !LiesInFolder(looked_up, profile.resolved))
        return u"";

    const FolderSteps steps = StepsOf(looked_up);
    std::size_t existing = 0;
    UniqueHandle folder;
    folder.reset(OpenNearestExisting(steps, existing));
    if (!LiesInFolder(ResolvedFolderOf(folder.get()), profile.resolved)) return u"";
    for (std::size_t i = existing; i < steps.names.size(); ++i) {
        folder.reset(MakeFolderIn(folder.get(), steps.names[i]));
        if (!folder.valid()) return u"";
    }
    const std::u16string resolved = ResolvedFolderOf(folder.get());
    return LiesInFolder(resolved, profile.resolved) ? resolved : u"";
}

class Win32CleanupServices final : public CleanupServices {
public:
    bool LookUpLocalAppDataFolder(char16_t (&folder)[kFolderTextUnits]) override {
        // No owner window, the calling user's token, the folder's current
        // location; the path even when the folder is missing, which is
        // made only once it is trusted (TrustedLocalAppData).
        const HRESULT result =
            SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_DONT_VERIFY, nullptr,
                             SHGFP_TYPE_CURRENT, Wide(folder));
        return result == S_OK;
    }

    std::u16string ResolveFolder(const char16_t* folder) override {
        return TrustedLocalAppData(folder);
    }

    bool DeleteClassesRootKey(const char16_t* key) override {
        // The classes root shows the user's classes over the machine's: a
        // key is deleted from the user's classes when it is there, else
        // from the machine's. The two trees are walked here rather than
        // through the merged view, whose handles stand for either tree.
        // The roots of the trees are trusted; below them the user may have
        // planted links.
        const std::vector<std::u16string> names = SplitKeyPath(key);
        if (names.empty()) return false;
        for (const HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            UniqueKey classes;
            HKEY opened = nullptr;
            if (RegOpenKeyExW(hive, L"Software\\Classes", 0, KEY_QUERY_VALUE, &opened) !=
                ERROR_SUCCESS)
                continue;
            classes.reset(opened);
            const KeyWalk walk = DeleteBelow(classes.get(), names);
            if (walk != KeyWalk::kAbsent) return walk == KeyWalk::kDeleted;
        }
        return false;
    }
};

}  // namespace

CleanupServices& PlatformCleanupServices() {
    static Win32CleanupServices services;
    return services;
}
