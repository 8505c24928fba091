/*
 * Fills a POSIX-style FileStatus from facts gathered about a Windows file. The device number comes
 * from the drive letter. The mode comes from the folder flag, the read-only flag and a program
 * extension. The link count is capped, and the three file times are converted from 100-nanosecond
 * steps since 1601 to seconds since 1970.
 */
#include "pathutils/internal/windows_status.h"

#include <string>

#include "pathutils/internal/path_chars.h"
#include "pathutils/internal/windows_forms.h"

namespace KoPathUtils::detail {

namespace {

// A file time as seconds since 1970.
int64_t UnixSeconds(uint64_t file_time) {
    constexpr int64_t kStepsPerSecond = 10000000;
    constexpr int64_t kStepsFrom1601To1970 = 116444736000000000;
    // Example: a file time of 116444736000000000 gives 0, and 10000000 more gives 1; the division
    // truncates toward zero.
    return (int64_t(file_time) - kStepsFrom1601To1970) / kStepsPerSecond;
}

uint32_t DriveNumber(const std::u16string& path) {
    // 'C:\x' or 'c:\x' gives 2; a path with no drive letter at its start gives 0, the same as
    // 'A:'.
    return DriveLetterPosition(path.data(), path.size()) == 0 ? uint32_t(FoldAscii(path[0]) - u'a')
                                                              : 0;
}

bool IsProgram(const std::u16string& path) {
    const std::size_t dot = path.find_last_of(u'.');
    if (dot == std::u16string::npos) return false;
    // Only the last dot counts: 'x.tar.EXE' folds to '.exe' and is a program.
    std::u16string extension = path.substr(dot);
    for (char16_t& c : extension) c = FoldAscii(c);
    return extension == u".exe" || extension == u".com" || extension == u".bat" ||
           extension == u".cmd";
}

}  // namespace

void FillWindowsStatus(const char16_t* path, const WindowsFileFacts& facts, FileStatus& status) {
    const std::u16string text(path);
    status.dev = status.rdev = DriveNumber(text);
    status.mode = (facts.folder ? kDirectoryType : kRegularFileType) | 0444u;
    if (!facts.read_only) status.mode |= 0222u;
    // Folders always get the three execute bits, which POSIX uses as the right to enter them.
    if (facts.folder || IsProgram(text)) status.mode |= 0111u;
    // Link counts above 0x7FFF are capped there so the value fits the field.
    status.nlink = int32_t(facts.link_count > 0x7FFF ? 0x7FFF : facts.link_count);
    status.size = int64_t(facts.size);
    status.atime = UnixSeconds(facts.access_time);
    status.mtime = UnixSeconds(facts.write_time);
    status.ctime = UnixSeconds(facts.creation_time);
}

}  // namespace KoPathUtils::detail
