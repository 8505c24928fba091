#include "pathutils/platform/win32/system.h"

namespace KoPathUtils::platform {

std::u16string FinalPathOf(HANDLE handle) {
    const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    // The first call tells the size with the terminating zero; the second
    // writes the text and reports its length without it.
    const DWORD needed = GetFinalPathNameByHandleW(handle, nullptr, 0, flags);
    if (needed == 0) return u"";
    std::u16string text(needed, u'\0');
    const DWORD written = GetFinalPathNameByHandleW(handle, Wide(&text[0]), needed, flags);
    if (written == 0 || written >= needed) return u"";
    text.resize(written);
    return text;
}

UniqueLocal ReadTokenUser(HANDLE token) {
    DWORD length = 0;
    if (!GetTokenInformation(token, TokenUser, nullptr, 0, &length) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        return UniqueLocal();
    }
    UniqueLocal user(LocalAlloc(LPTR, length));
    if (!user.valid() || !GetTokenInformation(token, TokenUser, user.get(), length, &length))
        return UniqueLocal();
    return user;
}

}  // namespace KoPathUtils::platform
