#pragma once

#include <system_error>

#include "pathutils/file_ops.h"
#include "pathutils/internal/permissions.h"

// The system calls behind the file operations, one implementation per
// platform (platform/win32/file_ops.cpp, platform/posix/file_ops.cpp). Each takes a
// path already normalised to Windows syntax, holding no U+0000, and spells
// it for its system (UTF-16 on Windows, UTF-8 with slashes on POSIX); none
// raises.
//
// Each acts only on the exact object that the path names: the path must be
// fully qualified, and no component of it, the last included, may be a
// symbolic link, junction or other reparse point. The object is opened
// once; its facts are read from that descriptor or handle and the action is
// taken on it (or, for a removal, on its name in the folder already opened),
// so that nothing swapped in under the same name in between is touched.
// Whatever cannot be checked is refused: no change, and the answer false.
namespace KoPathUtils::platform {

// The attribute change, the replacement of the access entries, and the
// attribute change again, on a regular file with one name or on a folder.
// True when the access entries were applied.
bool ApplyAccess(const ustring& path, const AccessPlan& plan);

// Fills `status` (already zeroed) and answers true when the status call
// succeeded.
bool ReadStatus(const ustring& path, FileStatus& status);

// What a removal takes away: one name of anything but a folder or a link,
// or an empty folder.
enum class Removal { kOneName, kEmptyFolder };

// Opens the object's access as ApplyAccess does (when it may be opened up;
// its outcome does not matter), then removes it. True when the removal
// succeeded. The grant's steps and the removal act on one opening of the
// name, so they reach the same object. When the object opened up is not
// gone at the end, what the grant changed is put back through that same
// opening, and the answer is false.
bool OpenAccessAndRemove(const ustring& path, const AccessPlan& plan, Removal removal);

// The reason the system gave for the last call that failed on this thread
// (errno, or the Windows last error), as an errno value in
// std::generic_category() where one stands for it; a cleared code when
// there is none. ClearSystemError() clears it before an operation.
std::error_code LastSystemError();
void ClearSystemError();

}  // namespace KoPathUtils::platform
