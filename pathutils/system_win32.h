#pragma once

#include <windows.h>

#include <string>

// What the Windows file layer and the driver's Windows services share of
// the system: the owner of a handle, the final path of a handle, and the
// hand-over of UTF-16 text to the wide calls. Used only by files built for
// Windows (*_win32.cpp).
namespace KoPathUtils::platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 text is handed over as wchar_t");

// UTF-16 text as the wide calls take it, and a buffer for them to fill.
inline const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
inline wchar_t* Wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }

// Others may read, write and delete what a handle holds open: an open
// handle then stands in nobody's way.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// One open handle, closed when the owner goes. Both INVALID_HANDLE_VALUE
// and null mean none, since system calls give either on failure.
class UniqueHandle {
public:
    explicit UniqueHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(INVALID_HANDLE_VALUE); }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    // Closes the handle held so far and holds `handle`.
    void reset(HANDLE handle);

private:
    HANDLE handle_;
};

// The path that the system reports for an open handle, normalised, with
// the drive letter, in '\\?\' form ('\\?\C:\...', '\\?\UNC\server\...');
// empty when it cannot tell.
std::u16string FinalPathOf(HANDLE handle);

}  // namespace KoPathUtils::platform
