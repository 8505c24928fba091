#include <windows.h>
#include <shlobj.h>
#include <winternl.h>

#include <string>
#include <vector>

#include "driver/cleanup_services.h"
#include "driver/trusted_folder.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 units are handed to the system as wchar_t");
static_assert(kFolderTextUnits >= MAX_PATH, "the folder lookup writes up to MAX_PATH units");
static_assert((CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE) == 0x801C, "local application data, created when missing");

// Deletes the key that the handle holds; a registry link held open as
// itself is deleted itself, never its target.
extern "C" NTSYSAPI NTSTATUS NTAPI NtDeleteKey(HANDLE key);

namespace {

const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// One open key, closed when the owner goes.
class UniqueKey {
public:
    UniqueKey() = default;
    UniqueKey(const UniqueKey&) = delete;
    UniqueKey& operator=(const UniqueKey&) = delete;
    ~UniqueKey() { reset(nullptr); }
    HKEY get() const { return key_; }
    void reset(HKEY key) {
        if (key_ != nullptr) RegCloseKey(key_);
        key_ = key;
    }

private:
    HKEY key_ = nullptr;
};

// True unless the open key is certainly not a registry link: a link holds
// its target in the value "SymbolicLinkValue", which can be read when the
// key was opened with REG_OPTION_OPEN_LINK. A key whose values cannot be
// asked counts as a link.
bool MayBeRegistryLink(HKEY key) {
    return RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, nullptr, nullptr, nullptr) != ERROR_FILE_NOT_FOUND;
}

bool HasSubkeys(HKEY key) {
    DWORD subkeys = 0;
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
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
        const LONG opened = RegOpenKeyExW(i == 0 ? root : current.get(), Wide(names[i].c_str()),
                                          REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE | (last ? DELETE : 0), &next);
        if (opened == ERROR_FILE_NOT_FOUND) return KeyWalk::kAbsent;
        if (opened != ERROR_SUCCESS) return KeyWalk::kRefused;
        current.reset(next);
        if (MayBeRegistryLink(current.get())) return KeyWalk::kRefused;
    }
    if (HasSubkeys(current.get())) return KeyWalk::kRefused;
    return NT_SUCCESS(NtDeleteKey(current.get())) ? KeyWalk::kDeleted : KeyWalk::kRefused;
}

class Win32CleanupServices final : public CleanupServices {
public:
    bool LookUpLocalAppDataFolder(char16_t (&folder)[kFolderTextUnits]) override {
        // No owner window, the calling user's token, the folder's current location.
        const HRESULT result = SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                                SHGFP_TYPE_CURRENT, reinterpret_cast<wchar_t*>(folder));
        return result == S_OK;
    }

    std::u16string ResolveFolder(const char16_t* folder) override {
        // Following every link on the way, once: the folder is trusted.
        const HANDLE handle = CreateFileW(Wide(folder), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return u"";
        std::u16string final_path;
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
            const DWORD needed = GetFinalPathNameByHandleW(handle, nullptr, 0, flags);
            final_path.assign(needed, u'\0');
            const DWORD written =
                needed == 0 ? 0
                            : GetFinalPathNameByHandleW(handle, reinterpret_cast<wchar_t*>(&final_path[0]), needed, flags);
            final_path.resize(written < needed ? written : 0);
        }
        CloseHandle(handle);
        return PlainFormOfFinalPath(final_path);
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
            if (RegOpenKeyExW(hive, L"Software\\Classes", 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) continue;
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
