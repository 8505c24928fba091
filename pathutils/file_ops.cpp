#include "pathutils/file_ops.h"

#include <algorithm>

#include "pathutils/KoPathUtils.h"
#include "pathutils/internal/file_ops_platform.h"

namespace KoPathUtils {

namespace {

constexpr int32_t kOpenToAll = 0777;

ustring NormalizeForSystem(const ustring& path) { return Normalize(path, kWindowsSyntax, false); }

// The system reads a path up to its first zero unit, so a text holding
// U+0000 would name a shorter path than the caller gave: such a text names
// nothing.
bool NamesSomethingToTheSystem(const ustring& path) {
    const uint32_t* first = path.data();
    return std::find(first, first + path.length(), 0u) == first + path.length();
}

// Both removals open the object's access first, whatever that achieves.
// The path is normalised once: Normalize is not idempotent, so normalising
// again for the grant could name another object than the removal. That one
// text reaches the system once, and the grant and the removal act on what
// it opened.
bool OpenAccessAndRemove(const ustring& path, platform::Removal removal) {
    ustring normalized = NormalizeForSystem(path);
    if (!NamesSomethingToTheSystem(normalized)) return false;
    return platform::OpenAccessAndRemove(normalized.wide_c_str(), PlanAccess(kOpenToAll, false),
                                         removal);
}

}  // namespace

bool SetPermissions(const ustring& path, int32_t mode, bool grant) {
    try {
        ustring normalized = NormalizeForSystem(path);
        if (!NamesSomethingToTheSystem(normalized)) return false;
        return platform::ApplyAccess(normalized.wide_c_str(), PlanAccess(mode, grant));
    } catch (...) {
        return false;
    }
}

bool SetPermissions(const ustring& path, int32_t mode) {
    try {
        return SetPermissions(NormalizeForSystem(path), mode, false);
    } catch (...) {
        return false;
    }
}

bool GetStatus(const ustring& path, FileStatus& status) {
    try {
        ustring prepared = NormalizeForSystem(path);
        StripTrailingSeparators(prepared);
        status = FileStatus{};
        return NamesSomethingToTheSystem(prepared) &&
               platform::ReadStatus(prepared.wide_c_str(), status);
    } catch (...) {
        return false;
    }
}

bool IsFile(const ustring& path) {
    FileStatus status{};
    return GetStatus(path, status) && (status.mode & kFileTypeMask) == kRegularFileType;
}

bool RemoveFile(const ustring& path) {
    return OpenAccessAndRemove(path, platform::Removal::kFileName);
}

bool RemoveDir(const ustring& path) {
    return OpenAccessAndRemove(path, platform::Removal::kEmptyFolder);
}

}  // namespace KoPathUtils
