#include "pathutils/file_ops.h"

#include <algorithm>

#include "pathutils/KoPathUtils.h"
#include "pathutils/internal/file_ops_platform.h"
#include "pathutils/windows_path_forms.h"

namespace KoPathUtils {

namespace {

constexpr int32_t kOpenToAll = 0777;

// The root that a path text starts with, read in Windows syntax with
// either separator: 'X:\', '\\server\share\' or a lone '\'. Empty for a
// text that has none, such as a relative one.
std::u16string RootOf(ustring path) {
    std::u16string text = path.wide_c_str();
    std::replace(text.begin(), text.end(), u'/', u'\\');
    if (const std::size_t length = WindowsRootLength(text)) return text.substr(0, length);
    const bool lone_separator =
        !text.empty() && text[0] == u'\\' && (text.size() == 1 || text[1] != u'\\');
    return lone_separator ? u"\\" : u"";
}

// The system reads a path up to its first zero unit, so a text holding
// U+0000 would name a shorter path than the caller gave.
bool HoldsZero(const ustring& path) {
    const uint32_t* first = path.data();
    return std::find(first, first + path.length(), 0u) != first + path.length();
}

// The text that reaches the system for `path`. Normalised once: Normalize
// is not idempotent, and a second pass could name another object.
ustring NormalizeForSystem(const ustring& path) {
    return Normalize(path, kWindowsSyntax, kKeepCase);
}

// Whether `prepared`, the normal form of `path`, names what the caller
// named: the path must already be anchored at the root that its normal
// form has, since a relative text such as '.:..\c:\x' can resolve to an
// absolute one that the caller never named; and it must hold no U+0000.
bool NamesWhatTheCallerNamed(const ustring& path, const ustring& prepared) {
    const std::u16string root = RootOf(path);
    return !root.empty() && root == RootOf(prepared) && !HoldsZero(prepared);
}

// Both removals open the object's access first, whatever that achieves.
// The prepared text reaches the system once, and the grant and the
// removal act on what it opened.
bool OpenAccessAndRemove(const ustring& path, platform::Removal removal) {
    ustring prepared = NormalizeForSystem(path);
    if (!NamesWhatTheCallerNamed(path, prepared)) return false;
    return platform::OpenAccessAndRemove(prepared, PlanAccess(kOpenToAll, kReplaceEntries),
                                         removal);
}

}  // namespace

bool SetPermissions(const ustring& path, int32_t mode, bool grant) {
    try {
        ustring prepared = NormalizeForSystem(path);
        return NamesWhatTheCallerNamed(path, prepared) &&
               platform::ApplyAccess(prepared, PlanAccess(mode, grant));
    } catch (...) {
        return false;
    }
}

bool SetPermissions(const ustring& path, int32_t mode) {
    return SetPermissions(path, mode, kReplaceEntries);
}

bool GetStatus(const ustring& path, FileStatus& status) {
    try {
        ustring prepared = NormalizeForSystem(path);
        StripTrailingSeparators(prepared);
        status = FileStatus{};
        return !HoldsZero(prepared) && platform::ReadStatus(prepared, status);
    } catch (...) {
        return false;
    }
}

bool Exists(const ustring& path) {
    FileStatus status{};
    return GetStatus(path, status);
}

bool IsDirectory(const ustring& path) {
    FileStatus status{};
    return GetStatus(path, status) && (status.mode & kFileTypeMask) == kDirectoryType;
}

namespace {

// Runs `operation` (a form above that answers with a boolean) and fills
// `error` with why it failed.
template <typename Operation>
bool Explained(const ustring& path, std::error_code& error, Operation operation) {
    error.clear();
    platform::ClearSystemError();
    if (operation()) return true;
    error = platform::LastSystemError();
    if (error) return false;
    // No system call failed: the text names nothing here, or the layer
    // refused the object by its own rules.
    bool names_something = false;
    try {
        names_something = NamesWhatTheCallerNamed(path, NormalizeForSystem(path));
    } catch (...) {
    }
    error = std::make_error_code(names_something ? std::errc::operation_not_permitted
                                                 : std::errc::invalid_argument);
    return false;
}

}  // namespace

bool GetStatus(const ustring& path, FileStatus& status, std::error_code& error) {
    return Explained(path, error, [&] { return GetStatus(path, status); });
}

bool SetPermissions(const ustring& path, int32_t mode, bool grant, std::error_code& error) {
    return Explained(path, error, [&] { return SetPermissions(path, mode, grant); });
}

bool SetPermissions(const ustring& path, int32_t mode, std::error_code& error) {
    return Explained(path, error, [&] { return SetPermissions(path, mode); });
}

bool RemoveFile(const ustring& path, std::error_code& error) {
    return Explained(path, error, [&] { return RemoveFile(path); });
}

bool RemoveDir(const ustring& path, std::error_code& error) {
    return Explained(path, error, [&] { return RemoveDir(path); });
}

bool IsFile(const ustring& path) {
    FileStatus status{};
    return GetStatus(path, status) && (status.mode & kFileTypeMask) == kRegularFileType;
}

bool RemoveFile(const ustring& path) {
    return OpenAccessAndRemove(path, platform::Removal::kOneName);
}

bool RemoveDir(const ustring& path) {
    return OpenAccessAndRemove(path, platform::Removal::kEmptyFolder);
}

}  // namespace KoPathUtils
