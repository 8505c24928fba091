// The Windows services of the cleanup sequence on the real profile: the
// looked-up folder is trusted, and made when missing, only in the user's
// profile folder; nothing is made anywhere else.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "driver/cleanup_services.h"
#include "driver/trusted_folder.h"
#include "tests/support/text.h"

namespace {

namespace fs = std::filesystem;

// A name no other run uses.
std::u16string FreshName() {
    std::mt19937_64 random(std::random_device{}() ^
                           uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    const std::string name = "tarn-trust-" + std::to_string(random());
    return std::u16string(name.begin(), name.end());
}

// The profile folder as the process environment names it; the services
// themselves take it from the profile list.
std::u16string Profile() {
    wchar_t text[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", text, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::u16string(reinterpret_cast<const char16_t*>(text))
                                           : u"";
}

std::u16string Resolve(const std::u16string& folder) {
    return PlatformCleanupServices().ResolveFolder(folder.c_str());
}

TEST(Win32Services, AFolderInTheProfileIsTrustedAndMadeWhenMissing) {
    const std::u16string profile = Profile();
    ASSERT_FALSE(profile.empty());
    const std::u16string resolved_profile = Resolve(profile);
    ASSERT_FALSE(resolved_profile.empty()) << "the profile itself is trusted";

    const std::u16string top = profile + u"\\" + FreshName();
    const std::u16string missing = top + u"\\Local\\Deeper";
    const std::u16string resolved = Resolve(missing);
    EXPECT_TRUE(LiesInFolder(resolved, resolved_profile)) << Narrow(resolved);
    EXPECT_TRUE(fs::is_directory(fs::path(missing))) << "the missing folders were not made";
    EXPECT_EQ(Resolve(missing), resolved) << "an existing folder resolves as the one just made";
    fs::remove_all(fs::path(top));
}

TEST(Win32Services, NothingOutsideTheProfileIsTrustedOrMade) {
    const std::u16string profile = Profile();
    ASSERT_FALSE(profile.empty());
    const std::u16string name = FreshName();
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    const std::u16string outside_existing = reinterpret_cast<const char16_t*>(windows);
    const std::u16string drive_root = profile.substr(0, 3);
    const std::u16string outside_missing = drive_root + name + u"\\deep";
    const std::u16string rows[] = {
        outside_existing,
        outside_missing,
        drive_root,
        profile + u"-" + name,  // a name that starts with the profile's
        profile + u"\\..\\" + name,
        u"\\\\tarn-no-such-server\\share\\" + name,
        u"\\\\?\\" + profile + u"\\" + name,
        u"",
    };
    for (const std::u16string& folder : rows) {
        EXPECT_EQ(Resolve(folder), u"") << Narrow(folder);
    }
    EXPECT_FALSE(fs::exists(fs::path(drive_root + name)))
        << "a folder outside the profile was made";
    EXPECT_FALSE(fs::exists(fs::path(profile + u"-" + name)))
        << "a folder beside the profile was made";
    EXPECT_FALSE(fs::exists(fs::path(profile).parent_path() / fs::path(name)))
        << "a folder beside the profile was made";
}

}  // namespace
