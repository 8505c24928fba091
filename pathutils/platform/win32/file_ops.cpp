// Windows system calls of the file operations.
//
// The object that a path names is opened once, without following a
// reparse point, and with as little access as the checks need. Its facts
// are read from that handle, and the handle's final path must be the path
// given, which a junction or link anywhere on the way would change. Each
// action then opens a second handle with the access it needs through the
// first (ReOpenFile, not by name), so it reaches the same object, and the
// access that the grant has just opened counts. A removal opens the name
// once for the grant and the deletion together.
#include <windows.h>
#include <aclapi.h>

#include <memory>
#include <string>
#include <vector>

#include "pathutils/internal/exact_object.h"
#include "pathutils/internal/file_ops_platform.h"
#include "pathutils/internal/windows_status.h"
#include "pathutils/platform/win32/system.h"
#include "pathutils/windows_path_forms.h"

namespace KoPathUtils::platform {

static_assert(kStandardRightsAll == STANDARD_RIGHTS_ALL && kGenericAll == GENERIC_ALL &&
              kGenericExecute == GENERIC_EXECUTE && kGenericWrite == GENERIC_WRITE &&
              kGenericRead == GENERIC_READ);
static_assert(kGrantAccess == GRANT_ACCESS && kSetAccess == SET_ACCESS);
static_assert(kInheritToObjectsAndContainers == SUB_CONTAINERS_AND_OBJECTS_INHERIT);

namespace {

using detail::ObjectFacts;

// The object itself, never what a reparse point leads to; folders too.
constexpr DWORD kExactObjectFlags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;

// Opening by name, a named pipe planted in place of the object learns no
// more than who asks: it cannot act as the caller.
constexpr DWORD kByNameFlags = kExactObjectFlags | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;

// How the object is held while the operation acts on it.
enum class Hold {
    // For reading its facts or opening its access: others may go on
    // reading, writing and deleting it.
    kShared,
    // For its removal: with the right to delete it, and nobody else may
    // write to it, rename it or delete it while it is held. An object
    // that somebody already holds open for one of these is left alone.
    kForRemoval,
};

// The object that a fully qualified path names, opened for reading its
// attributes only, with what its handle reports.
struct ExactObject {
    UniqueHandle handle;
    BY_HANDLE_FILE_INFORMATION info;
    ObjectFacts facts;
};

// A refusal by the layer's own rules rather than the system's: no system
// reason is left behind. False.
bool RefusedByRule() {
    SetLastError(ERROR_SUCCESS);
    return false;
}

// The UTF-16 text the system reads for a path.
std::u16string WideText(const ustring& path) {
    uint32_t bytes = 0;
    const std::unique_ptr<char16_t[]> units(path.to_utf16(&bytes, ustring::UTF16, false));
    return std::u16string(units.get(), bytes / 2);
}

// Opens the object and checks that it is exactly what the path names: a
// file or folder on a disk, reached through no junction or link at any
// depth. False when it is not, or when that cannot be told.
bool OpenExactObject(const char16_t* path, Hold hold, ExactObject& object) {
    const std::u16string long_path = LongPathForm(path);
    if (long_path.empty()) return false;
    const bool for_removal = hold == Hold::kForRemoval;
    object.handle.reset(CreateFileW(
        Wide(long_path.c_str()), FILE_READ_ATTRIBUTES | SYNCHRONIZE | (for_removal ? DELETE : 0),
        for_removal ? FILE_SHARE_READ : kShareAll, nullptr, OPEN_EXISTING, kByNameFlags, nullptr));
    if (!object.handle.valid() || !GetFileInformationByHandle(object.handle.get(), &object.info))
        return false;
    if (GetFileType(object.handle.get()) != FILE_TYPE_DISK ||
        !detail::IsSameFinalPath(long_path, FinalPathOf(object.handle.get()))) {
        return RefusedByRule();
    }
    const DWORD attributes = object.info.dwFileAttributes;
    object.facts.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? ObjectFacts::Kind::kLink
                        : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? ObjectFacts::Kind::kDirectory
                                                                  : ObjectFacts::Kind::kRegularFile;
    object.facts.link_count = object.info.nNumberOfLinks;
    return true;
}

// A second handle to the same object with `access`, opened through the
// first one rather than by name.
HANDLE Reopen(const ExactObject& object, DWORD access) {
    return ReOpenFile(object.handle.get(), access | SYNCHRONIZE, kShareAll, kExactObjectFlags);
}

// The attributes that a program may set; the others describe the object.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Sets the object's settable attributes to `attributes`.
void SetAttributes(const ExactObject& object, DWORD attributes) {
    UniqueHandle writer(Reopen(object, FILE_WRITE_ATTRIBUTES));
    if (!writer.valid()) return;
    FILE_BASIC_INFO basic{};  // zero times: left as they are
    basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(writer.get(), FileBasicInfo, &basic, sizeof basic);
}

// The attribute change of the C runtime's chmod: the read-only attribute
// is cleared when the argument allows writing, else set. Its outcome does
// not matter to the grant.
void ChangeAttribute(const ExactObject& object, int32_t attribute) {
    UniqueHandle reader(Reopen(object, FILE_READ_ATTRIBUTES));
    BY_HANDLE_FILE_INFORMATION info;
    if (!reader.valid() || !GetFileInformationByHandle(reader.get(), &info)) return;
    DWORD attributes = info.dwFileAttributes & kSettableAttributes;
    if (attribute == kAttributeReadWrite) {
        attributes &= ~FILE_ATTRIBUTE_READONLY;
    } else {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    SetAttributes(object, attributes);
}

// The resources held while an access list is built. They are released in
// a fixed order whatever way the grant ends: the world SID, the access
// list, the descriptor, the token-user block, the token (members go in the
// reverse order of their declaration).
struct GrantResources {
    UniqueHandle token{nullptr};
    UniqueLocal token_user;
    UniqueLocal descriptor;
    UniqueLocal access_list;
    UniqueSid world_sid;
};

// The token of the calling thread, else of the process.
HANDLE OpenCallerToken() {
    HANDLE token = nullptr;
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token) ||
        OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return token;
    }
    return nullptr;
}

void FillEntry(EXPLICIT_ACCESS_A& entry, DWORD rights, ACCESS_MODE mode, TRUSTEE_TYPE type,
               PSID sid) {
    entry.grfAccessPermissions = rights;
    entry.grfAccessMode = mode;
    entry.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    entry.Trustee.pMultipleTrustee = nullptr;
    entry.Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = type;
    entry.Trustee.ptstrName = static_cast<LPSTR>(sid);
}

// Sets the descriptor's access list on the object.
bool SetAccessList(const ExactObject& object, PSECURITY_DESCRIPTOR descriptor) {
    UniqueHandle writer(Reopen(object, WRITE_DAC));
    return writer.valid() &&
           SetKernelObjectSecurity(writer.get(), DACL_SECURITY_INFORMATION, descriptor);
}

// Takes the object's name away through the handle that holds it for
// removal. Where the system offers it (Windows 10 1809 and later), the
// name goes at once, so success means it is gone; and a file with a
// second name, which is not opened up and may still be read-only, loses
// this name whatever that shared attribute says. Elsewhere the name goes
// when the last handle closes, and such a file stays.
bool DeleteThroughHandle(const ExactObject& object) {
    // Named here: the build targets systems older than the ones that have them.
    constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
    constexpr DWORD kPosixSemantics = 0x2;
    constexpr DWORD kIgnoreReadOnlyAttribute = 0x10;
    FILE_DISPOSITION_INFO_EX at_once{};
    at_once.Flags = FILE_DISPOSITION_FLAG_DELETE | kPosixSemantics | kIgnoreReadOnlyAttribute;
    if (SetFileInformationByHandle(object.handle.get(), kFileDispositionInfoEx, &at_once,
                                   sizeof at_once)) {
        return true;
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(object.handle.get(), FileDispositionInfo, &disposition,
                                      sizeof disposition);
}

// What the grant changes on an object, read before it does, so that it
// can be put back when the object stays after all.
class SavedAccess {
public:
    // Reads the access list (with whether it is protected, which the
    // descriptor's control tells) and the settable attributes.
    bool Read(const ExactObject& object) {
        attributes_ = object.info.dwFileAttributes & kSettableAttributes;
        UniqueHandle reader(Reopen(object, READ_CONTROL));
        DWORD needed = 0;
        if (!reader.valid()) return false;
        GetKernelObjectSecurity(reader.get(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
        if (needed == 0) return false;
        descriptor_.assign(needed, 0);
        return GetKernelObjectSecurity(reader.get(), DACL_SECURITY_INFORMATION, descriptor_.data(),
                                       needed, &needed) != 0;
    }

    // Puts the access list back, then the attributes.
    void PutBack(const ExactObject& object) {
        {
            UniqueHandle writer(Reopen(object, WRITE_DAC));
            if (writer.valid())
                SetKernelObjectSecurity(writer.get(), DACL_SECURITY_INFORMATION,
                                        descriptor_.data());
        }
        SetAttributes(object, attributes_);
    }

private:
    DWORD attributes_ = 0;
    std::vector<BYTE> descriptor_;
};

// A file time as one 64-bit count.
uint64_t StepsOf(const FILETIME& time) {
    return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The grant's steps on an object already opened and checked: the attribute
// change, the new access list, the attribute change again, each through a
// handle reopened from the object's own.
bool ApplyAccessTo(const ExactObject& object, const AccessPlan& plan) {
    ChangeAttribute(object, plan.attribute);

    EXPLICIT_ACCESS_A entries[2];
    ZeroMemory(entries, sizeof entries);
    bool applied = false;
    GrantResources held;

    SID_IDENTIFIER_AUTHORITY world_authority = SECURITY_WORLD_SID_AUTHORITY;
    PSID world_sid = nullptr;
    if (!AllocateAndInitializeSid(&world_authority, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0,
                                  &world_sid)) {
        return false;
    }
    held.world_sid.reset(world_sid);
    held.token.reset(OpenCallerToken());
    if (!held.token.valid()) return false;
    held.token_user = ReadTokenUser(held.token.get());
    if (!held.token_user.valid()) return false;

    const auto mode = static_cast<ACCESS_MODE>(plan.access_mode);
    const PSID user = UserSidOf(held.token_user);
    FillEntry(entries[0], plan.everyone_mask, mode, TRUSTEE_IS_WELL_KNOWN_GROUP,
              held.world_sid.get());
    FillEntry(entries[1], plan.user_mask, mode, TRUSTEE_IS_USER, user);
    PACL access_list = nullptr;
    if (SetEntriesInAclA(2, entries, nullptr, &access_list) != ERROR_SUCCESS) return false;
    held.access_list.reset(access_list);

    held.descriptor.reset(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
    if (!held.descriptor.valid() ||
        !InitializeSecurityDescriptor(held.descriptor.get(), SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(held.descriptor.get(), TRUE, access_list, FALSE)) {
        return false;
    }
    applied = SetAccessList(object, held.descriptor.get());
    ChangeAttribute(object, plan.attribute);
    return applied;
}

}  // namespace

bool ApplyAccess(const ustring& path, const AccessPlan& plan) {
    ExactObject object;
    if (!OpenExactObject(WideText(path).c_str(), Hold::kShared, object)) return false;
    if (!detail::MayOpenAccess(object.facts)) return RefusedByRule();
    return ApplyAccessTo(object, plan);
}

bool ReadStatus(const ustring& path, FileStatus& status) {
    const std::u16string wide = WideText(path);
    ExactObject object;
    if (!OpenExactObject(wide.c_str(), Hold::kShared, object)) return false;
    if (object.facts.kind == ObjectFacts::Kind::kLink) return RefusedByRule();
    const BY_HANDLE_FILE_INFORMATION& info = object.info;
    detail::WindowsFileFacts facts{};
    facts.folder = object.facts.kind == ObjectFacts::Kind::kDirectory;
    facts.read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    facts.link_count = info.nNumberOfLinks;
    facts.size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts.access_time = StepsOf(info.ftLastAccessTime);
    facts.write_time = StepsOf(info.ftLastWriteTime);
    facts.creation_time = StepsOf(info.ftCreationTime);
    detail::FillWindowsStatus(wide.c_str(), facts, status);
    return true;
}

// The object is held for removal from the first open to the last step,
// so nobody else can change, rename or delete it in between. When it is
// still there at the end, what the grant changed is put back.
bool OpenAccessAndRemove(const ustring& path, const AccessPlan& plan, Removal removal) {
    ExactObject object;
    if (!OpenExactObject(WideText(path).c_str(), Hold::kForRemoval, object)) return false;
    const bool removable = removal == Removal::kOneName ? detail::MayRemoveAsFile(object.facts)
                                                        : detail::MayRemoveAsFolder(object.facts);
    SavedAccess saved;
    const bool grant = detail::MayOpenAccess(object.facts) && saved.Read(object);
    if (grant) ApplyAccessTo(object, plan);
    DWORD reason = ERROR_SUCCESS;  // none of the system's: a refusal by the layer's rules
    if (removable) {
        if (DeleteThroughHandle(object)) return true;
        reason = GetLastError();
    }
    if (grant) saved.PutBack(object);
    SetLastError(reason);
    return false;
}

// The errno value of the Windows errors a caller may want to tell apart.
std::error_code LastSystemError() {
    const DWORD code = GetLastError();
    switch (code) {
        case ERROR_SUCCESS: return {};
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_ACCESS_DENIED: return std::make_error_code(std::errc::permission_denied);
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return std::make_error_code(std::errc::device_or_resource_busy);
        case ERROR_DIR_NOT_EMPTY: return std::make_error_code(std::errc::directory_not_empty);
        case ERROR_DIRECTORY: return std::make_error_code(std::errc::not_a_directory);
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER: return std::make_error_code(std::errc::invalid_argument);
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return std::make_error_code(std::errc::not_enough_memory);
        default: return {int(code), std::system_category()};
    }
}

void ClearSystemError() { SetLastError(ERROR_SUCCESS); }

}  // namespace KoPathUtils::platform
