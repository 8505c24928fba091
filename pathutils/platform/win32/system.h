#pragma once

#include <windows.h>

#include <string>

#include "pathutils/platform/scoped_handle.h"

// What the Windows file layer and the driver's Windows services share of
// the system: the owners of handles, keys and system blocks, the final path of a handle, and the
// hand-over of UTF-16 text to the wide calls. Used only by files built for
// Windows (the platform/win32/ folders).
namespace KoPathUtils::platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 text is handed over as wchar_t");

// UTF-16 text as the wide calls take it, and a buffer for them to fill.
inline const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
inline wchar_t* Wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }

// Others may read, write and delete what a handle holds open: an open
// handle then stands in nobody's way.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// An open handle. Both INVALID_HANDLE_VALUE and null mean none, since
// system calls give either on failure.
struct HandleTraits {
    using Handle = HANDLE;
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(HANDLE handle) {
        return handle != INVALID_HANDLE_VALUE && handle != nullptr;
    }
    static void Close(HANDLE handle) { CloseHandle(handle); }
};
using UniqueHandle = ScopedHandle<HandleTraits>;

// An open registry key.
struct KeyTraits {
    using Handle = HKEY;
    static HKEY Invalid() { return nullptr; }
    static bool IsValid(HKEY key) { return key != nullptr; }
    static void Close(HKEY key) { RegCloseKey(key); }
};
using UniqueKey = ScopedHandle<KeyTraits>;

// A block that LocalAlloc gave, or that a call documents as freed with
// LocalFree.
struct LocalTraits {
    using Handle = void*;
    static void* Invalid() { return nullptr; }
    static bool IsValid(void* block) { return block != nullptr; }
    static void Close(void* block) { LocalFree(block); }
};
using UniqueLocal = ScopedHandle<LocalTraits>;

// A SID that AllocateAndInitializeSid gave.
struct SidTraits {
    using Handle = PSID;
    static PSID Invalid() { return nullptr; }
    static bool IsValid(PSID sid) { return sid != nullptr; }
    static void Close(PSID sid) { FreeSid(sid); }
};
using UniqueSid = ScopedHandle<SidTraits>;

// The path that the system reports for an open handle, normalised, with
// the drive letter, in '\\?\' form ('\\?\C:\...', '\\?\UNC\server\...');
// empty when it cannot tell.
std::u16string FinalPathOf(HANDLE handle);

// The TOKEN_USER of `token` (opened for TOKEN_QUERY) in a zero-filled
// LocalAlloc block of the size the system asks for; an empty owner when
// it cannot be read.
UniqueLocal ReadTokenUser(HANDLE token);

// The user's SID in a block from ReadTokenUser.
inline PSID UserSidOf(const UniqueLocal& token_user) {
    return static_cast<PTOKEN_USER>(token_user.get())->User.Sid;
}

}  // namespace KoPathUtils::platform
