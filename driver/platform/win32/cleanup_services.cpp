#include <windows.h>
#include <shlobj.h>
#include <sddl.h>
#include <userenv.h>
#include <winternl.h>

#include <climits>
#include <string>
#include <vector>

#include "driver/cleanup_services.h"
#include "driver/names.h"
#include "driver/trusted_folder.h"
#include "pathutils/platform/win32/system.h"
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
using KoPathUtils::platform::UniqueKey;
using KoPathUtils::platform::UserSidOf;
using KoPathUtils::platform::Wide;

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

// ---- The roots of the classes trees ----

// The token user of this process, or an empty owner.
KoPathUtils::platform::UniqueLocal ReadProcessTokenUser() {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened))
        return KoPathUtils::platform::UniqueLocal();
    const UniqueHandle token(opened);
    return KoPathUtils::platform::ReadTokenUser(token.get());
}

// The token user's SID as text ("S-1-5-21-..."), or "".
std::u16string TokenUserSidText() {
    const KoPathUtils::platform::UniqueLocal user = ReadProcessTokenUser();
    wchar_t* text = nullptr;
    if (!user.valid() || !ConvertSidToStringSidW(UserSidOf(user), &text)) return u"";
    const std::u16string sid(reinterpret_cast<const char16_t*>(text));
    LocalFree(text);
    return sid;
}

// The target that the registry link open in `key` (REG_OPTION_OPEN_LINK)
// leads to; empty when it cannot be read.
std::u16string LinkTargetOf(HKEY key) {
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, nullptr, &bytes) !=
            ERROR_SUCCESS ||
        type != REG_LINK || bytes == 0 || bytes % sizeof(char16_t) != 0) {
        return u"";
    }
    std::u16string target(bytes / sizeof(char16_t), u'\0');
    if (RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type,
                         reinterpret_cast<BYTE*>(&target[0]), &bytes) != ERROR_SUCCESS ||
        type != REG_LINK) {
        return u"";
    }
    target.resize(bytes / sizeof(char16_t));
    while (!target.empty() && target.back() == u'\0') target.pop_back();
    return target;
}

// Opens `name` in `parent` as itself, in no view but its own: a registry
// link is opened rather than followed, and then refused. Null when it is
// missing, a link or cannot be opened.
HKEY OpenKeyItself(HKEY parent, const std::u16string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, Wide(name.c_str()), REG_OPTION_OPEN_LINK,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
        return nullptr;
    }
    if (!MayBeRegistryLink(key)) return key;
    RegCloseKey(key);
    return nullptr;
}

bool EqualsIgnoringAsciiCase(const std::u16string& a, const std::u16string& b) {
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// The root of one classes tree: `Software\Classes` in `hive`, and where a
// registry link standing there may lead: to a key of `target_hive`, whose
// native path starts with `target_prefix` (ASCII case aside), and, unless
// `target_key` is empty, to that key only.
struct ClassesTree {
    HKEY hive;
    HKEY target_hive;
    std::u16string target_prefix;
    std::u16string target_key;
};

// Opens the root of one classes tree as itself. `Software\Classes` is
// opened as a link, never followed: in the user's hive it is one, which the
// user can re-point. A link is taken only when it leads where the tree
// must be, and then its target is opened from the root of its own hive,
// which cannot be a link. A real key (as Wine keeps the user's classes) is
// used as it is. Null for anything else: that tree is left alone.
HKEY OpenClassesRoot(const ClassesTree& tree) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(tree.hive, L"Software\\Classes", REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE,
                      &opened) != ERROR_SUCCESS) {
        return nullptr;
    }
    UniqueKey classes;
    classes.reset(opened);
    if (!MayBeRegistryLink(classes.get())) return classes.release();
    const std::u16string target = LinkTargetOf(classes.get());
    const std::size_t prefix = tree.target_prefix.size();
    if (target.size() <= prefix ||
        !EqualsIgnoringAsciiCase(target.substr(0, prefix), tree.target_prefix)) {
        return nullptr;
    }
    const std::u16string inside = target.substr(prefix);
    if (!tree.target_key.empty() && !EqualsIgnoringAsciiCase(inside, tree.target_key))
        return nullptr;
    return OpenKeyItself(tree.target_hive, inside);
}

// The user's classes and the machine's, in the order the classes root
// shows them. The user's are the hive HKEY_USERS\<SID>_Classes of the
// token's user. The machine's may lead elsewhere in the machine's hive,
// which only administrators change (Wine shows 32-bit programs a link
// there).
std::vector<ClassesTree> ClassesTrees() {
    std::vector<ClassesTree> trees;
    const std::u16string sid = TokenUserSidText();
    if (!sid.empty())
        trees.push_back({HKEY_CURRENT_USER, HKEY_USERS, u"\\REGISTRY\\USER\\", sid + u"_Classes"});
    trees.push_back({HKEY_LOCAL_MACHINE, HKEY_LOCAL_MACHINE, u"\\REGISTRY\\MACHINE\\", u""});
    return trees;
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
    // A named pipe in the way learns who asks, and cannot act as the tool.
    const HANDLE handle = CreateFileW(
        Wide(path.c_str()), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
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
// is already there, a link or anything else, is refused. The folder
// belongs to `owner`, the user whose profile holds it, rather than to the
// administrators whose rights the tool runs with; its access is inherited
// from `parent`.
HANDLE MakeFolderIn(HANDLE parent, const std::u16string& name, PSID owner) {
    if (name.size() > USHRT_MAX / sizeof(wchar_t))
        return nullptr;  // a name's length in bytes is 16-bit
    SECURITY_DESCRIPTOR owned_by;
    if (!InitializeSecurityDescriptor(&owned_by, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(&owned_by, owner, FALSE)) {
        return nullptr;
    }
    UNICODE_STRING object_name;
    object_name.Buffer = const_cast<wchar_t*>(Wide(name.c_str()));
    object_name.Length = object_name.MaximumLength = USHORT(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, parent, &owned_by);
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
    // A name that Windows' path rules would rewrite, or a device, is never
    // made or opened: the folder made would not be the one the text names.
    if (!KeepsEveryName(looked_up)) return u"";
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
    const KoPathUtils::platform::UniqueLocal user = ReadProcessTokenUser();
    if (existing < steps.names.size() && !user.valid()) return u"";
    for (std::size_t i = existing; i < steps.names.size(); ++i) {
        folder.reset(MakeFolderIn(folder.get(), steps.names[i], UserSidOf(user)));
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
        // Each root is opened as itself (OpenClassesRoot); a tree whose
        // root cannot be trusted is passed over, as if the key were not
        // there. Below the roots the user may have planted links.
        const std::vector<std::u16string> names = SplitKeyPath(key);
        if (names.empty()) return false;
        for (const ClassesTree& tree : ClassesTrees()) {
            UniqueKey classes;
            classes.reset(OpenClassesRoot(tree));
            if (!classes.valid()) continue;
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
