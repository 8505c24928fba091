#pragma once

#include <cstddef>
#include <string>

#include "driver/Path.h"

// Length of the folder text buffer in UTF-16 units: MAX_PATH, as the
// Windows folder lookup requires.
constexpr std::size_t kFolderTextUnits = 260;

// The platform services that the cleanup sequence uses. Each platform has one
// implementation (platform/win32/ and platform/posix/cleanup_services.cpp);
// tests substitute their own.
class CleanupServices {
public:
    virtual ~CleanupServices() = default;

    // Writes the zero-terminated path of the current user's local
    // application-data folder into `folder`. The caller zero-fills the
    // buffer first. Answers whether the lookup reports success; on failure
    // the buffer may hold anything the lookup left there. POSIX makes a
    // missing folder here; Windows, where the tool runs with more rights
    // than the user who may point the lookup anywhere, leaves that to
    // ResolveFolder, once the folder is known to be trusted.
    virtual bool LookUpLocalAppDataFolder(char16_t (&folder)[kFolderTextUnits]) = 0;

    // The text that the system itself uses for the looked-up folder, with
    // every link in it resolved (POSIX: the canonical path; Windows: the
    // final path of a handle to the folder, in plain 'X:\' or
    // '\\server\share' form). Empty when the folder cannot be resolved, is
    // not a folder or is not trusted. The folder is trusted, so its links
    // are followed, once, here; nothing below it is. On Windows it is
    // trusted only when it lies in the user's profile folder and Windows'
    // path rules keep every name in it as written, and it is made here when
    // missing, after that has been checked. On POSIX it is trusted when it
    // is reached from the root through folders and links of root or the
    // effective user only.
    virtual std::u16string ResolveFolder(const char16_t* folder) = 0;

    // Removes the settings file below the resolved folder that `folder`
    // names; the real step by default.
    virtual void RemoveSettingsFile(Path& folder);

    // Deletes `key` (components separated by single backslashes) under the
    // classes root, together with its values, but only when it has no
    // subkeys and no component of it is a link to another key. The classes
    // root shows the user's classes over the machine's; the key goes from
    // where it is seen. The root of each tree is opened as itself, never
    // through a link that its user can re-point; a tree whose root cannot
    // be trusted is passed over. A key goes whole or not at all. Answers
    // whether the key was deleted.
    virtual bool DeleteClassesRootKey(const char16_t* key) = 0;
};

// The services of the platform the program was built for.
CleanupServices& PlatformCleanupServices();
