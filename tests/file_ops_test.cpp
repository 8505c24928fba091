// Status, removal and permission grant on real files, in a fresh folder.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "pathutils/KoPathUtils.h"
#include "tests/support/temp_folder.h"
#include "ustring/ustring.h"

namespace {

namespace fs = std::filesystem;
using namespace KoPathUtils;

// The same path written with slashes, each separator doubled.
ustring SlashesDoubled(const fs::path& path) {
    std::u16string text;
    for (char16_t c : path.generic_u16string()) {
        text += c;
        if (c == u'/') text += u'/';
    }
    return ustring(text.c_str());
}

bool IsAllZero(const FileStatus& s) {
    return s.dev == 0 && s.ino == 0 && s.mode == 0 && s.nlink == 0 && s.uid == 0 && s.gid == 0 &&
           s.rdev == 0 && s.size == 0 && s.blksize == 0 && s.blocks == 0 && s.atime == 0 &&
           s.mtime == 0 && s.ctime == 0;
}

FileStatus Garbage() {
    FileStatus s{};
    s.dev = 7;
    s.mode = 0xFFFF;
    s.size = -1;
    s.mtime = 42;
    return s;
}

constexpr fs::perms kAnyWrite =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

class FileOpsTest : public testing::Test {
protected:
    fs::path MakeFile(const fs::path& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    fs::path MakeFolder(const fs::path& path) {
        fs::create_directories(path);
        return path;
    }

    TempFolder temp_{"tarn-file-ops-"};
    const fs::path& root_ = temp_.path();
};

TEST_F(FileOpsTest, StatusOfAFileAndAFolder) {
    const fs::path file = MakeFile(root_ / "file.txt", "hello");
    FileStatus status = Garbage();
    ASSERT_TRUE(GetStatus(Text(file), status));
    EXPECT_EQ(status.mode & kFileTypeMask, kRegularFileType);
    EXPECT_EQ(status.size, 5);
    EXPECT_EQ(status.nlink, 1);
    EXPECT_GT(status.mtime, 0);
    EXPECT_TRUE(IsFile(Text(file)));

    const fs::path folder = MakeFolder(root_ / "folder");
    ASSERT_TRUE(GetStatus(Text(folder), status));
    EXPECT_EQ(status.mode & kFileTypeMask, 0x4000u);
    EXPECT_FALSE(IsFile(Text(folder)));
}

TEST_F(FileOpsTest, SeparatorsDoNotChangeTheStatus) {
    const fs::path folder = MakeFolder(root_ / "Data" / "Sub");
    const fs::path file = MakeFile(folder / "file.txt", "abc");

    FileStatus plain{};
    ASSERT_TRUE(GetStatus(Text(file), plain));
    FileStatus slashed{};
    ASSERT_TRUE(GetStatus(SlashesDoubled(file), slashed));
    EXPECT_EQ(slashed.ino, plain.ino);
    EXPECT_EQ(slashed.size, plain.size);
    EXPECT_EQ(slashed.mtime, plain.mtime);

    FileStatus folder_status{};
    ASSERT_TRUE(GetStatus(Text(folder), folder_status));
    for (const char* trailing : {"\\", "/", "\\/", "//\\"}) {
        ustring with_trailing = Text(folder);
        with_trailing.append(ustring(trailing));
        FileStatus status = Garbage();
        EXPECT_TRUE(GetStatus(with_trailing, status)) << trailing;
        EXPECT_EQ(status.mode, folder_status.mode) << trailing;
        EXPECT_EQ(status.ino, folder_status.ino) << trailing;
        EXPECT_FALSE(IsFile(with_trailing)) << trailing;
    }
}

TEST_F(FileOpsTest, PathsThatNameNothingFailWithAZeroRecord) {
    ustring missing = Text(root_ / "missing" / "params.dat");
    for (const ustring& path : {missing, ustring(""), ustring("\\"), ustring("//\\")}) {
        FileStatus status = Garbage();
        EXPECT_FALSE(GetStatus(path, status));
        EXPECT_TRUE(IsAllZero(status));
        EXPECT_FALSE(IsFile(path));
    }
    EXPECT_FALSE(RemoveFile(missing));
    EXPECT_FALSE(RemoveDir(missing));
    EXPECT_FALSE(SetPermissions(missing, 0777));
    EXPECT_FALSE(SetPermissions(missing, 0777, true));
}

// The system would stop reading at U+0000 and act on the shorter path.
TEST_F(FileOpsTest, APathHoldingU0000NamesNothing) {
    const fs::path file = MakeFile(root_ / "params", "x");
    ustring with_zero = Text(file);
    with_zero.push_back(0);
    with_zero.append(ustring(".dat"));

    FileStatus status = Garbage();
    EXPECT_FALSE(GetStatus(with_zero, status));
    EXPECT_TRUE(IsAllZero(status));
    EXPECT_FALSE(SetPermissions(with_zero, 0));
    EXPECT_FALSE(RemoveFile(with_zero));
    EXPECT_FALSE(RemoveDir(with_zero));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(FileOpsTest, RemovesAReadOnlyFile) {
    const fs::path file = MakeFile(root_ / "params.dat", "x");
    fs::permissions(file, kAnyWrite, fs::perm_options::remove);
    ASSERT_EQ(fs::status(file).permissions() & kAnyWrite, fs::perms::none);

    EXPECT_TRUE(RemoveFile(Text(file)));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(FileOpsTest, FoldersAreRemovedOnlyAsEmptyFolders) {
    const fs::path folder = MakeFolder(root_ / "full");
    MakeFile(folder / "entry", "x");
    EXPECT_FALSE(RemoveFile(Text(folder)));
    EXPECT_FALSE(RemoveDir(Text(folder)));
    EXPECT_TRUE(fs::exists(folder / "entry"));

    const fs::path empty = MakeFolder(root_ / "empty");
    EXPECT_TRUE(RemoveDir(Text(empty)));
    EXPECT_FALSE(fs::exists(empty));
}

TEST_F(FileOpsTest, GrantOpensOrClosesTheWriteAttribute) {
    const fs::path file = MakeFile(root_ / "file.txt", "x");
    SetPermissions(Text(file), 0444);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
    SetPermissions(Text(file), 0777);
    EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
}

// RemoveFile and RemoveDir normalise a path once and hand that one text to
// the grant and to the removal. On these inputs a second normalisation
// gives another text: '\\?/C:\x' gives the long-path form '\\?\C:\x',
// which the file layer refuses, and then 'C:\x', which names the object.
// Normalising again for the grant used to open that object up while the
// removal refused it; now neither acts on it.
TEST_F(FileOpsTest, GrantAndRemovalReachWhatOneNormalisationNames) {
    const fs::path file = MakeFile(root_ / "params.dat", "x");
    fs::permissions(file, kAnyWrite, fs::perm_options::remove);
    const fs::path folder = MakeFolder(root_ / "empty");
    for (const char* prefix : {"\\\\?/", "\\\\\\?\\", "\\\\/?\\", "\\\\?//"}) {
        for (const fs::path& target : {file, folder}) {
            ustring path(prefix);
            path.append(Text(target));
            const ustring once = Normalize(path, 2, false);
            ASSERT_FALSE(Normalize(once, 2, false) == once) << prefix;  // what the row is about
            EXPECT_FALSE(RemoveFile(path)) << prefix;
            EXPECT_FALSE(RemoveDir(path)) << prefix;
            EXPECT_TRUE(fs::exists(target)) << prefix << " " << target;
        }
        EXPECT_EQ(fs::status(file).permissions() & kAnyWrite, fs::perms::none)
            << prefix << ": opened up";
    }
    EXPECT_TRUE(RemoveFile(Text(file)));
    EXPECT_TRUE(RemoveDir(Text(folder)));
}

#ifdef _WIN32
// The Windows status reports no block size or count, and no file number:
// the C runtime's status call gives 0 there, which is below 65536.
TEST_F(FileOpsTest, WindowsStatusHasNoBlocksAndA16BitInode) {
    const fs::path file = MakeFile(root_ / "file.txt", "x");
    FileStatus status = Garbage();
    status.ino = 0x123456789;
    ASSERT_TRUE(GetStatus(Text(file), status));
    EXPECT_EQ(status.blksize, 0u);
    EXPECT_EQ(status.blocks, 0u);
    EXPECT_EQ(status.ino, 0u);
}
#else
// The grant holds a FIFO without opening it, so it cannot block on one.
TEST_F(FileOpsTest, AFifoIsNeitherOpenedUpNorOpened) {
    const fs::path fifo = root_ / "params.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(SetPermissions(Text(fifo), 0777));
    EXPECT_EQ(fs::status(fifo).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(IsFile(Text(fifo)));
    EXPECT_FALSE(RemoveDir(Text(fifo)));
    EXPECT_TRUE(RemoveFile(Text(fifo)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(fifo)));
}

TEST_F(FileOpsTest, PosixGrantSetsPermissionBitsFromTheEntries) {
    const fs::path file = MakeFile(root_ / "file.txt", "x");
    struct Case {
        fs::perms start;
        int32_t mode;
        bool grant;
        fs::perms expected;
    };
    const Case cases[] = {
        {fs::perms(0600), 0777, false, fs::perms::all},
        {fs::perms(0600), 0, false, fs::perms::none},
        {fs::perms(0600), 0644, false, fs::perms(0744)},  // read with write is GENERIC_ALL: rwx
        {fs::perms(0600), 0070, false,
         fs::perms(0277)},  // the group joins everyone; the write bit clears read-only
        {fs::perms(0600), 0070, true,
         fs::perms(0200)},  // the group is ignored; the write bit clears read-only
        {fs::perms(0600), 0555, false, fs::perms(0555)},
        // Set-id bits stay while no one else may write; the sticky bit always.
        {fs::perms(06755), 0644, false, fs::perms(06744)},
        {fs::perms(06755), 0555, false, fs::perms(06555)},
        {fs::perms(07755), 0777, false, fs::perms(01777)},
        {fs::perms(06700), 0070, false, fs::perms(0277)},
    };
    for (const auto& c : cases) {
        fs::permissions(file, c.start);
        EXPECT_TRUE(SetPermissions(Text(file), c.mode, c.grant)) << std::oct << c.mode;
        EXPECT_EQ(fs::status(file).permissions(), c.expected)
            << std::oct << "from " << int(c.start) << ", mode " << c.mode << " grant " << c.grant;
    }
}
#endif

// What an outside object looks like: whether it is there, its permission
// bits, and its content when it is a file.
struct Snapshot {
    bool exists;
    fs::perms perms;
    std::string content;
    bool operator==(const Snapshot& other) const {
        return exists == other.exists && perms == other.perms && content == other.content;
    }
};

Snapshot Take(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status)) return {false, fs::perms::none, ""};
    std::string content;
    if (fs::is_regular_file(status)) {
        std::ifstream in(path, std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), {});
    }
    return {true, status.permissions(), content};
}

// The tool may run with raised rights in a folder that the user controls.
// A trap planted there must not hand the file layer anything outside: a
// link at any depth, or a second name of a file that lives elsewhere.
struct Trap {
    const char* name;
    // Plants the trap in `inside`, aiming at the objects of `outside`;
    // answers the path to act on, or an empty path when this system cannot
    // make such a trap.
    fs::path (*plant)(const fs::path& inside, const fs::path& outside);
    // A second name is a file name like any other: the file removal takes
    // it away, and the file lives on under its other name.
    bool names_a_file;
};

fs::path Planted(const std::function<void()>& make, const fs::path& target) {
    try {
        make();
    } catch (const fs::filesystem_error&) {
        return {};
    }
    return target;
}

const Trap kTraps[] = {
    {"LinkToAFile",
     [](const fs::path& in, const fs::path& out) {
         return Planted([&] { fs::create_symlink(out / "secret.txt", in / "params.dat"); },
                        in / "params.dat");
     },
     false},
    {"LinkToAFolder",
     [](const fs::path& in, const fs::path& out) {
         return Planted([&] { fs::create_directory_symlink(out / "folder", in / "params.dat"); },
                        in / "params.dat");
     },
     false},
    {"LinkedFolderOnTheWay",
     [](const fs::path& in, const fs::path& out) {
         return Planted([&] { fs::create_directory_symlink(out / "folder", in / "linked"); },
                        in / "linked" / "params.dat");
     },
     false},
    {"SecondNameOfAnOutsideFile",
     [](const fs::path& in, const fs::path& out) {
         return Planted([&] { fs::create_hard_link(out / "secret.txt", in / "params.dat"); },
                        in / "params.dat");
     },
     true},
};

class TrapTest : public FileOpsTest, public testing::WithParamInterface<Trap> {};

TEST_P(TrapTest, NothingOutsideChanges) {
    const fs::path outside = MakeFolder(root_ / "outside");
    MakeFile(outside / "secret.txt", "secret");
    fs::permissions(outside / "secret.txt", fs::perms::owner_read | fs::perms::owner_write);
    MakeFolder(outside / "folder");
    MakeFile(outside / "folder" / "params.dat", "other");
    const fs::path watched[] = {outside / "secret.txt", outside / "folder",
                                outside / "folder" / "params.dat"};
    std::vector<Snapshot> before;
    for (const fs::path& path : watched) before.push_back(Take(path));

    const fs::path path = GetParam().plant(MakeFolder(root_ / "inside"), outside);
    if (path.empty()) GTEST_SKIP() << "this system cannot plant the trap";

    EXPECT_FALSE(SetPermissions(Text(path), 0777));
    EXPECT_FALSE(SetPermissions(Text(path), 0777, true));
    EXPECT_FALSE(SetPermissions(Text(path), 0, true));
    EXPECT_EQ(IsFile(Text(path)), GetParam().names_a_file);
    EXPECT_FALSE(RemoveDir(Text(path)));
    EXPECT_EQ(RemoveFile(Text(path)), GetParam().names_a_file);

    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(Take(watched[i]), before[i]) << watched[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Traps, TrapTest, testing::ValuesIn(kTraps),
                         [](const testing::TestParamInfo<Trap>& info) {
                             return std::string(info.param.name);
                         });

// A file with a second name is not opened up, so when it is read-only the
// removal of one name must not clear the attribute that both names share.
// The name goes where the system can ignore the attribute (POSIX, Windows
// 10 1809 and later) and stays elsewhere (older Windows, Wine); either way
// the other name is left as it was.
TEST_F(FileOpsTest, ASecondNameOfAReadOnlyFileGoesWithoutOpeningItUp) {
    const fs::path outside = MakeFile(MakeFolder(root_ / "outside") / "secret.txt", "secret");
    const fs::path inside = MakeFolder(root_ / "inside") / "params.dat";
    try {
        fs::create_hard_link(outside, inside);
    } catch (const fs::filesystem_error&) {
        GTEST_SKIP() << "this system cannot give a file a second name here";
    }
    fs::permissions(outside, kAnyWrite, fs::perm_options::remove);
    const Snapshot before = Take(outside);

    const bool removed = RemoveFile(Text(inside));
    EXPECT_EQ(removed, !fs::exists(inside));
    EXPECT_EQ(Take(outside), before);
#ifdef _WIN32
    // The name goes only where Windows can take it without clearing the
    // shared read-only attribute (10 1809 and later); which one this is
    // the test cannot know.
    if (!removed) {
        EXPECT_EQ(Take(inside), before);
    }
    std::cout << "[          ] the second name of a read-only file "
              << (removed ? "went" : "stayed") << "\n";
#else
    EXPECT_TRUE(removed) << "POSIX takes a name away whatever the file's mode";
#endif
}

// Every path is checked from its root: a relative path leaves the current
// folder's own path out of view.
TEST_F(FileOpsTest, RelativePathsNameNothing) {
    const fs::path file = MakeFile(root_ / "params.dat", "x");
    const fs::path saved = fs::current_path();
    fs::current_path(root_);
    FileStatus status = Garbage();
    EXPECT_FALSE(GetStatus(ustring("params.dat"), status));
    EXPECT_TRUE(IsAllZero(status));
    EXPECT_FALSE(SetPermissions(ustring("params.dat"), 0777));
    EXPECT_FALSE(RemoveFile(ustring("params.dat")));
    EXPECT_FALSE(RemoveFile(ustring(".\\params.dat")));
    fs::current_path(saved);
    EXPECT_TRUE(fs::exists(file));
}

// A relative text can normalise to an absolute one: '.:..\C:\x' gives
// 'C:\x', and '.\.:..\C:\x' does on a second pass. Such a text names
// nothing to the operations that change an object, whatever its normal
// form names, and the object stays as it was.
TEST_F(FileOpsTest, RelativeTextsWhoseNormalFormIsAbsoluteNameNothing) {
    const fs::path file = MakeFile(root_ / "victim.txt", "x");
    const fs::path folder = MakeFolder(root_ / "victim");
    fs::permissions(file, kAnyWrite, fs::perm_options::remove);
    const fs::path saved = fs::current_path();
    fs::current_path(root_);
    const std::vector<std::pair<const char*, std::function<bool(const ustring&)>>> operations = {
        {"RemoveFile", [](const ustring& path) { return RemoveFile(path); }},
        {"RemoveDir", [](const ustring& path) { return RemoveDir(path); }},
        {"SetPermissions/2", [](const ustring& path) { return SetPermissions(path, 0777); }},
        {"SetPermissions/3", [](const ustring& path) { return SetPermissions(path, 0777, false); }},
    };
    for (const char* prefix : {".:..\\", ".\\.:..\\", ".\\", "./", "a\\..\\", "x:..\\"}) {
        for (const fs::path& target : {file, folder}) {
            ustring path(prefix);
            path.append(Text(target));
            for (const auto& [name, operation] : operations) {
                EXPECT_FALSE(operation(path)) << name << " '" << prefix << "' " << target;
            }
        }
    }
    fs::current_path(saved);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::exists(folder));
    EXPECT_EQ(fs::status(file).permissions() & kAnyWrite, fs::perms::none) << "opened up";
    EXPECT_TRUE(SetPermissions(Text(file), 0777)) << "the text itself names the file";
}

// The grant opens an object up only for its removal: when the object is
// still there at the end, its access is put back as it was.
TEST_F(FileOpsTest, AFailedRemovalLeavesTheObjectAsItWas) {
    const fs::path full = MakeFolder(root_ / "full");
    MakeFile(full / "entry", "x");
    const fs::path read_only = MakeFile(root_ / "read-only.txt", "x");
    fs::permissions(read_only, kAnyWrite, fs::perm_options::remove);
#ifndef _WIN32
    fs::permissions(full, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
#endif
    const fs::perms full_before = fs::status(full).permissions();
    const fs::perms file_before = fs::status(read_only).permissions();

    EXPECT_FALSE(RemoveDir(Text(full)));       // not empty
    EXPECT_FALSE(RemoveFile(Text(full)));      // a folder
    EXPECT_FALSE(RemoveDir(Text(read_only)));  // a file
    EXPECT_EQ(fs::status(full).permissions(), full_before);
    EXPECT_EQ(fs::status(read_only).permissions(), file_before);
    EXPECT_TRUE(fs::exists(full / "entry"));
    EXPECT_TRUE(fs::exists(read_only));
}

// The forms that say why: the reason of the system, or of the layer's own
// rules, and a cleared code on success.
TEST_F(FileOpsTest, ErrorCodesSayWhy) {
    const fs::path file = MakeFile(root_ / "params.dat", "x");
    const fs::path full = MakeFolder(root_ / "full");
    MakeFile(full / "entry", "x");
    const fs::path empty = MakeFolder(root_ / "empty");
    const ustring missing = Text(root_ / "missing");
    std::error_code error = std::make_error_code(std::errc::io_error);
    FileStatus status{};

    EXPECT_TRUE(GetStatus(Text(file), status, error));
    EXPECT_FALSE(error);
    EXPECT_FALSE(GetStatus(missing, status, error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(RemoveFile(missing, error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(SetPermissions(missing, 0777, error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(RemoveDir(Text(full), error));
    EXPECT_EQ(error, std::errc::directory_not_empty);
    for (const char* relative : {"params.dat", ".\\params.dat"}) {
        EXPECT_FALSE(RemoveFile(ustring(relative), error)) << relative;
        EXPECT_EQ(error, std::errc::invalid_argument) << relative;
        EXPECT_FALSE(SetPermissions(ustring(relative), 0777, false, error)) << relative;
        EXPECT_EQ(error, std::errc::invalid_argument) << relative;
    }
    EXPECT_FALSE(RemoveFile(Text(full), error));  // a folder is no file
    EXPECT_EQ(error, std::errc::operation_not_permitted);

    EXPECT_TRUE(SetPermissions(Text(file), 0777, false, error));
    EXPECT_FALSE(error);
    EXPECT_TRUE(RemoveFile(Text(file), error));
    EXPECT_FALSE(error);
    EXPECT_TRUE(RemoveDir(Text(empty), error));
    EXPECT_FALSE(error);
}

TEST_F(FileOpsTest, ExistsAndIsDirectory) {
    const fs::path file = MakeFile(root_ / "file.txt", "x");
    const fs::path folder = MakeFolder(root_ / "folder");
    EXPECT_TRUE(Exists(Text(file)));
    EXPECT_FALSE(IsDirectory(Text(file)));
    EXPECT_TRUE(Exists(Text(folder)));
    EXPECT_TRUE(IsDirectory(Text(folder)));
    EXPECT_FALSE(Exists(Text(root_ / "missing")));
    EXPECT_FALSE(IsDirectory(Text(root_ / "missing")));
    EXPECT_FALSE(Exists(ustring("file.txt")));
}

}  // namespace
