// make_registry_link KEY [TARGET]: makes KEY under the classes root a
// registry link, leading to TARGET, a key path of the native registry such
// as \Registry\Machine\Software\Classes\Software\Victim. Without TARGET the
// link is made but given nowhere to lead. A KEY that starts with "HKCU\"
// is made under the user's root instead, so that the user's own
// Software\Classes can be planted as a link. Plants the traps of links
// that the cleanup tool must not follow. Exits with 0 when the link was
// made.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && argc != 3) return 2;
    HKEY root = HKEY_CLASSES_ROOT;
    const wchar_t* key = argv[1];
    if (std::wcsncmp(key, L"HKCU\\", 5) == 0) {
        root = HKEY_CURRENT_USER;
        key += 5;
    }
    HKEY link = nullptr;
    if (RegCreateKeyExW(root, key, 0, nullptr, REG_OPTION_CREATE_LINK,
                        KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link,
                        nullptr) != ERROR_SUCCESS) {
        return 1;
    }
    LONG set = ERROR_SUCCESS;
    if (argc == 3) {
        // The target is stored without its terminating zero.
        const DWORD bytes = static_cast<DWORD>(std::wcslen(argv[2]) * sizeof(wchar_t));
        set = RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK,
                             reinterpret_cast<const BYTE*>(argv[2]), bytes);
    }
    RegCloseKey(link);
    return set == ERROR_SUCCESS ? 0 : 1;
}
