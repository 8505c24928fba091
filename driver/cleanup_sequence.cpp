/*
 * Drives one cleanup run: the settings file goes only when the looked-up folder is non-empty,
 * terminated and resolves unambiguously, and the preference keys are deleted regardless.
 */
#include "driver/cleanup_sequence.h"

#include <optional>
#include <string>

#include "driver/settings_file.h"
#include "driver/trusted_folder.h"

namespace {

// The keys that the sequence deletes, in order.
const char16_t* const kPreferenceKeys[] = {
    u"Software\\Belmarch\\1.0\\Preferences",
    u"Software\\Orvik\\1.0\\Preferences",
    u"Software\\Quillmoor\\2.0\\Preferences",
};

}  // namespace

// The global qualifier calls the free function, not this member again.
void CleanupServices::RemoveSettingsFile(Path& folder) { ::RemoveSettingsFile(folder); }

int RunCleanupSequence(CleanupServices& services) {
    char16_t folder[kFolderTextUnits] = {};
    const bool found = services.LookUpLocalAppDataFolder(folder);
    // The buffer starts zero-filled, so a lookup that filled all 260 units without a terminator
    // fails here.
    const bool usable = found && folder[0] != u'\0' && folder[kFolderTextUnits - 1] == u'\0';

    std::optional<Path> settings_path;  // released after the key deletions
    if (usable) {
        const std::u16string trusted = services.ResolveFolder(folder);
        if (IsUnambiguousFolder(trusted)) {
            // Path cannot be copied, so it is built in place and passed by reference.
            services.RemoveSettingsFile(
                settings_path.emplace(trusted.c_str(), KoPathUtils::kWindowsSyntax));
        }
    }

    for (const char16_t* key : kPreferenceKeys) services.DeleteClassesRootKey(key);
    return 0;
}
