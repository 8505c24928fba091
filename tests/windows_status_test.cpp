// The status record that the Windows file layer fills from what a handle
// reports, as the C runtime's status call would; pure, so tested on every
// platform.
#include <gtest/gtest.h>

#include <string>

#include "pathutils/internal/windows_status.h"
#include "tests/support/text.h"

namespace {

using KoPathUtils::FileStatus;
using KoPathUtils::detail::FillWindowsStatus;
using KoPathUtils::detail::WindowsFileFacts;

// Windows file times count steps of 100 nanoseconds, so ten million steps make one second.
constexpr uint64_t kStepsPerSecond = 10000000;
// This is 11644473600 seconds in steps, so a time equal to it comes back as second zero, and step
// zero comes back as -11644473600, as checked at the end.
constexpr uint64_t k1970 = 116444736000000000;  // in steps since 1601

// A plain file with one link, size zero and all three times at 1970. The leading false is the flag
// that the folder rows set to true to get mode 040 bits.
WindowsFileFacts File(bool read_only = false) {
    return {false, read_only, 1, 0, k1970, k1970, k1970};
}

// The type bits are 0100000 for a file and 040000 for a folder. Write bits drop when read-only
// (0666 becomes 0444). Folders and .exe, .com, .bat and .cmd files, in any case, also get execute
// bits. Only the extension after the last dot of the last name counts.
TEST(WindowsStatus, ModeFollowsKindReadOnlyAndProgramExtensions) {
    struct Row {
        const char16_t* path;
        WindowsFileFacts facts;
        uint32_t mode;
    };
    const WindowsFileFacts folder{true, false, 1, 0, k1970, k1970, k1970};
    const WindowsFileFacts read_only_folder{true, true, 1, 0, k1970, k1970, k1970};
    const Row rows[] = {
        {u"C:\\d\\file.txt", File(), 0100666}, {u"C:\\d\\file.txt", File(true), 0100444},
        {u"C:\\d\\folder", folder, 040777},    {u"C:\\d\\folder", read_only_folder, 040555},
        {u"C:\\d\\tool.exe", File(), 0100777}, {u"C:\\d\\TOOL.EXE", File(true), 0100555},
        {u"C:\\d\\x.Com", File(), 0100777},    {u"C:\\d\\x.bat", File(), 0100777},
        {u"C:\\d\\x.CMD", File(), 0100777},    {u"C:\\d\\x.exe.txt", File(), 0100666},
        {u"C:\\d.exe\\x", File(), 0100666},  // a folder's dot is no extension
        {u"C:\\d\\exe", File(), 0100666},
    };
    for (const Row& row : rows) {
        FileStatus status{};
        FillWindowsStatus(row.path, row.facts, status);
        EXPECT_EQ(status.mode, row.mode) << Narrow(row.path);
    }
}

TEST(WindowsStatus, DriveNumberLinkCountTimesAndUntouchedMembers) {
    struct Row {
        const char16_t* path;
        uint32_t drive;
    };
    // The drive number is the letter's place from A, in either case, and a share path gets 0, the
    // same as drive A.
    const Row drives[] = {
        {u"A:\\x", 0}, {u"c:\\x", 2}, {u"Z:\\x", 25}, {u"\\\\server\\share\\x", 0}};
    for (const Row& row : drives) {
        FileStatus status{};
        FillWindowsStatus(row.path, File(), status);
        EXPECT_EQ(status.dev, row.drive) << Narrow(row.path);
        EXPECT_EQ(status.rdev, row.drive) << Narrow(row.path);
    }

    // Link counts above 0x7FFF are held at 0x7FFF, up to the largest 32-bit count.
    const std::pair<uint32_t, int32_t> links[] = {
        {1, 1}, {2, 2}, {0x7FFF, 0x7FFF}, {0x8000, 0x7FFF}, {0xFFFFFFFF, 0x7FFF}};
    for (const auto& [count, expected] : links) {
        WindowsFileFacts facts = File();
        facts.link_count = count;
        FileStatus status{};
        FillWindowsStatus(u"C:\\x", facts, status);
        EXPECT_EQ(status.nlink, expected) << count;
    }

    WindowsFileFacts facts = File();
    facts.size = 0x123456789;
    // One day plus a second less one step gives 86400, not 86401: the seconds are cut down.
    facts.access_time = k1970 + 86400 * kStepsPerSecond + kStepsPerSecond - 1;  // rounds down
    // One second before 1970 must come back as -1, so earlier times are negative rather than
    // wrapped.
    facts.write_time = k1970 - kStepsPerSecond;                                 // 1969
    facts.creation_time = 0;                                                    // 1601
    FileStatus status{};
    FillWindowsStatus(u"C:\\x", facts, status);
    EXPECT_EQ(status.size, 0x123456789);
    EXPECT_EQ(status.atime, 86400);
    EXPECT_EQ(status.mtime, -1);
    EXPECT_EQ(status.ctime, -11644473600);
    // Members that the facts say nothing of stay zero.
    EXPECT_EQ(status.ino, 0u);
    EXPECT_EQ(status.uid, 0);
    EXPECT_EQ(status.gid, 0);
    EXPECT_EQ(status.blksize, 0u);
    EXPECT_EQ(status.blocks, 0u);
}

}  // namespace
