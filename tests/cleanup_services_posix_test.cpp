// The POSIX services of the cleanup sequence on a real folder tree: where
// the local application-data folder is found and how it is made, and how
// keys of the directory-backed classes root are deleted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "driver/cleanup_services.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
public:
    // The value found at construction is saved, or its absence left in old_, so the destructor
    // puts back exactly that state.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        Set(value);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    // Restoring goes through Set, so a variable that was absent is unset again rather than left
    // empty.
    ~ScopedEnv() { Set(old_); }

private:
    void Set(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

class PosixServices : public testing::Test {
protected:
    // Only the folder is made; HOME itself stays unset until a test sets it.
    void SetUp() override { fs::create_directory(home_); }

    // Declared before root_ and home_, which read its path when they are built; the ScopedEnv
    // members below are destroyed first, so the variables are restored before the tree goes.
    TempFolder temp_{"tarn-services-"};
    const fs::path root_ = temp_.path();
    const fs::path home_ = root_ / "home";
    // Every test starts with HOME, XDG_DATA_HOME and XDG_CONFIG_HOME unset, and the process's own
    // values return afterwards.
    ScopedEnv home_env_{"HOME", std::nullopt};
    ScopedEnv data_env_{"XDG_DATA_HOME", std::nullopt};
    ScopedEnv config_env_{"XDG_CONFIG_HOME", std::nullopt};
};

// ---- local application-data folder ----

struct LookupResult {
    bool found;
    std::u16string text;
};

LookupResult LookUp() {
    // Zero-filled, so a lookup that writes nothing reads back as empty text, and the conversion
    // below stops at the first zero.
    char16_t folder[kFolderTextUnits] = {};
    const bool found = PlatformCleanupServices().LookUpLocalAppDataFolder(folder);
    return {found, std::u16string(folder)};
}

// A folder the lookup made: the owner's alone.
void ExpectPrivateFolder(const fs::path& path) {
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0) << path;
    EXPECT_TRUE(S_ISDIR(status.st_mode)) << path;
    // Only the permission bits are compared: the folder must be 0700.
    EXPECT_EQ(status.st_mode & 0777, 0700u) << path;
}

TEST_F(PosixServices, LookupUsesHomeUnlessXdgDataHomeIsAbsoluteAndCreatesTheFolderPrivately) {
    setenv("HOME", home_.c_str(), 1);

    // Both an empty and a relative XDG_DATA_HOME fall back to HOME/.local/share.
    for (const char* ignored : {"", "relative/data"}) {
        setenv("XDG_DATA_HOME", ignored, 1);
        const LookupResult result = LookUp();
        EXPECT_TRUE(result.found) << ignored;
        EXPECT_EQ(result.text, (home_ / ".local/share").u16string()) << ignored;
    }
    // The lookups above must have made both levels with mode 0700.
    ExpectPrivateFolder(home_ / ".local");
    ExpectPrivateFolder(home_ / ".local/share");

    const fs::path data = root_ / "x/y/data";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const LookupResult result = LookUp();
    EXPECT_TRUE(result.found);
    EXPECT_EQ(result.text, data.u16string());
    // Every missing folder along the XDG path is made privately, not only the last one.
    for (const fs::path& made : {root_ / "x", root_ / "x/y", data}) ExpectPrivateFolder(made);
}

TEST_F(PosixServices, LookupConvertsTheFolderToUtf16) {
    // One code point beyond the 16-bit range, so its UTF-8 form is four bytes and its UTF-16 form
    // a surrogate pair.
    const fs::path data = root_ / u8"donn\u00e9es-\U0001F600";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const LookupResult result = LookUp();
    EXPECT_TRUE(result.found);
    EXPECT_EQ(result.text, root_.u16string() + u"/donn\u00e9es-\U0001F600");
    EXPECT_TRUE(fs::is_directory(data));
}

TEST_F(PosixServices, LookupFailsWithEmptyTextWhenNoUsableFolderCanBeNamed) {
    // Length: root + 1 + (kFolderTextUnits - 2 - root) = kFolderTextUnits - 1 units, the most that
    // leaves room for the terminating zero (root is ASCII, so bytes equal units).
    const std::string longest_fitting =
        root_.string() + "/" + std::string(kFolderTextUnits - 2 - root_.string().size(), 'd');
    {
        setenv("XDG_DATA_HOME", longest_fitting.c_str(), 1);
        const LookupResult result = LookUp();
        EXPECT_TRUE(result.found);
        EXPECT_EQ(result.text.size(), kFolderTextUnits - 1);
    }

    struct Case {
        const char* name;
        std::optional<std::string> home;
        std::optional<std::string> data;
    };
    // A plain file, so 'file/data' cannot be made below it.
    const std::string blocked = (root_ / "file").string();
    std::ofstream(blocked) << "x";
    const Case cases[] = {
        {"no HOME", std::nullopt, std::nullopt},
        {"empty HOME", std::string(), std::nullopt},
        {"relative HOME", std::string("home"), std::nullopt},
        {"no HOME, relative data", std::nullopt, std::string("data")},
        {"a file in the way", std::nullopt, blocked + "/data"},
        {"not UTF-8", std::nullopt, root_.string() + "/bad\xff"},
        {"backslash", std::nullopt, root_.string() + "/a\\b"},
        {"too long", std::nullopt, longest_fitting + "e"},
    };
    for (const Case& c : cases) {
        // These override the fixture's objects for one pass and restore its values when the pass
        // ends.
        ScopedEnv home("HOME", c.home);
        ScopedEnv data("XDG_DATA_HOME", c.data);
        const LookupResult result = LookUp();
        EXPECT_FALSE(result.found) << c.name;
        EXPECT_EQ(result.text, u"") << c.name;
    }
    // Refused texts must leave no folder behind; the relative ones are checked against the current
    // working folder.
    EXPECT_FALSE(fs::exists(root_ / "bad\xff")) << "a folder was made for a text that is refused";
    EXPECT_FALSE(fs::exists(longest_fitting + "e")) << "a folder was made for a text too long";
    EXPECT_FALSE(fs::exists("home/.local")) << "a relative HOME was used";
    EXPECT_FALSE(fs::exists("data")) << "a relative XDG_DATA_HOME was used";
}

// The folder is resolved as the kernel reads it: through links, and ".."
// after a link leads up from where the link goes, not from the link.
TEST_F(PosixServices, ResolvingGivesTheCanonicalFolder) {
    const fs::path real = root_ / "real";
    fs::create_directories(real / "deeper");
    fs::create_directories(real / "data");
    // link leads to real/deeper, so link/.. is real, not root_.
    fs::create_directory_symlink(real / "deeper", root_ / "link");
    fs::create_directory_symlink(real / "data", root_ / "data-link");
    std::ofstream(root_ / "file") << "x";

    struct Case {
        fs::path folder;
        fs::path resolved;  // empty: not resolved
    };
    const Case cases[] = {
        {real / "data", real / "data"},
        {root_ / "data-link", real / "data"},
        {root_ / "link" / ".." / "data", real / "data"},
        {real / "." / "data" / "", real / "data"},
        {root_ / "missing", fs::path()},
        {root_ / "file", fs::path()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlatformCleanupServices().ResolveFolder(c.folder.u16string().c_str()),
                  c.resolved.u16string())
            << c.folder;
    }
}

// ---- classes-root keys ----

class ClassesRoot : public PosixServices {
protected:
    void SetUp() override {
        PosixServices::SetUp();
        setenv("HOME", home_.c_str(), 1);
        // With XDG_CONFIG_HOME cleared by the fixture, the store lies under HOME/.config.
        store_ = home_ / ".config/registry/HKEY_CLASSES_ROOT";
    }

    // Makes key `relative` (slash-separated) with one value file.
    fs::path MakeKey(const fs::path& base, const std::string& relative) {
        const fs::path key = base / relative;
        fs::create_directories(key);
        // Each key holds one value file, which the tests check for afterwards to see whether the
        // key survived.
        std::ofstream(key / "Volume") << "7";
        return key;
    }

    static bool Delete(const char16_t* key) {
        return PlatformCleanupServices().DeleteClassesRootKey(key);
    }

    fs::path store_;
};

TEST_F(ClassesRoot, DeletesTheKeyWithItsValuesAndKeepsItsParentAndSiblings) {
    const fs::path key = MakeKey(store_, "Software/Belmarch/1.0/Preferences");
    // A second, empty value file; the deletion must take both.
    std::ofstream(key / "Second") << "";
    MakeKey(store_, "Software/Belmarch/1.0/Other");

    EXPECT_TRUE(Delete(u"Software\\Belmarch\\1.0\\Preferences"));
    EXPECT_FALSE(fs::exists(key));
    EXPECT_TRUE(fs::exists(store_ / "Software/Belmarch/1.0/Other/Volume"));
    // A second deletion reports false, since the key no longer exists.
    EXPECT_FALSE(Delete(u"Software\\Belmarch\\1.0\\Preferences")) << "a missing key";
}

TEST_F(ClassesRoot, UsesXdgConfigHomeWhenAbsolute) {
    const fs::path config = root_ / "config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const fs::path key =
        MakeKey(config / "registry/HKEY_CLASSES_ROOT", "Software/Orvik/1.0/Preferences");
    // The same key under HOME's store must survive while an absolute XDG_CONFIG_HOME is in use.
    const fs::path beside = MakeKey(store_, "Software/Orvik/1.0/Preferences");

    EXPECT_TRUE(Delete(u"Software\\Orvik\\1.0\\Preferences"));
    EXPECT_FALSE(fs::exists(key));
    EXPECT_TRUE(fs::exists(beside));

    // A relative value is ignored, so this deletion falls back to the HOME store and removes the
    // key there.
    setenv("XDG_CONFIG_HOME", "config", 1);  // relative: ignored
    EXPECT_TRUE(Delete(u"Software\\Orvik\\1.0\\Preferences"));
    EXPECT_FALSE(fs::exists(beside));

    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    // Without HOME or XDG_CONFIG_HOME no store is named, and the deletion fails.
    EXPECT_FALSE(Delete(u"Software\\Orvik\\1.0\\Preferences")) << "no store can be named";
}

TEST_F(ClassesRoot, LeavesAKeyWholeWhenItHoldsAnythingButValueFiles) {
    const fs::path outside = root_ / "outside";
    fs::create_directory(outside);
    std::ofstream(outside / "precious") << "keep";

    struct Case {
        const char* name;
        // Captureless lambdas convert to this plain function pointer.
        void (*add)(const fs::path& key, const fs::path& outside);
    };
    const Case cases[] = {
        {"subkey", [](const fs::path& key, const fs::path&) { fs::create_directory(key / "Sub"); }},
        {"link to a folder",
         [](const fs::path& key, const fs::path& out) {
             fs::create_directory_symlink(out, key / "l");
         }},
        {"link to a file",
         [](const fs::path& key, const fs::path& out) {
             fs::create_symlink(out / "precious", key / "l");
         }},
        {"fifo", [](const fs::path& key,
                    const fs::path&) { ASSERT_EQ(mkfifo((key / "f").c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        const fs::path key = MakeKey(store_, "Software/Quillmoor/2.0/Preferences");
        // The key is removed whole after each case, so the next case starts again from one value
        // file.
        c.add(key, outside);
        EXPECT_FALSE(Delete(u"Software\\Quillmoor\\2.0\\Preferences")) << c.name;
        // A refused deletion removes nothing, not even the value files it could have taken.
        EXPECT_TRUE(fs::exists(key / "Volume")) << c.name << ": a value went";
        fs::remove_all(key);
    }
    // Neither link may have led the deletion to the file outside the store.
    EXPECT_TRUE(fs::exists(outside / "precious"));
}

TEST_F(ClassesRoot, FollowsNoSymbolicLinkInsideTheStore) {
    // Each link leads to a tree in which the key would be found if the link
    // were followed.
    struct Case {
        const char* name;
        fs::path link;
        std::string below_link;
    };
    const Case cases[] = {
        {"the key itself", store_ / "Software/Belmarch/1.0/Preferences", ""},
        {"a folder above the key", store_ / "Software/Belmarch/1.0", "Preferences"},
        {"the classes root", store_, "Software/Belmarch/1.0/Preferences"},
    };
    for (const Case& c : cases) {
        const fs::path outside = root_ / "outside";
        // With an empty below_link the key is the outside folder itself.
        const fs::path target = MakeKey(outside, c.below_link);
        fs::create_directories(c.link.parent_path());
        // The link is put where the real folder would be; its parent is made first.
        fs::create_directory_symlink(outside, c.link);

        EXPECT_FALSE(Delete(u"Software\\Belmarch\\1.0\\Preferences")) << c.name;
        // The link itself must be left in place.
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.name;
        EXPECT_TRUE(fs::exists(target / "Volume")) << c.name;
        // Removing .config clears the store and its link, so each case builds its own tree.
        fs::remove_all(home_ / ".config");
        fs::remove_all(outside);
    }
}

TEST_F(ClassesRoot, RefusesKeyTextsThatNameNoSingleKey) {
    MakeKey(store_, "A/B");
    MakeKey(store_, "B");
    // Each text has an empty name, a leading or trailing separator, a '.' or '..' name, or a
    // slash; 'A\..\B' would reach B if read as a path.
    for (const char16_t* key :
         {u"", u"A\\\\B", u"\\A\\B", u"A\\B\\", u"A\\.\\B", u"A\\..\\B", u"A/B", u"..\\B"}) {
        EXPECT_FALSE(Delete(key));
    }
    // Neither key is touched by any refused text.
    EXPECT_TRUE(fs::exists(store_ / "A/B/Volume"));
    EXPECT_TRUE(fs::exists(store_ / "B/Volume"));
}

}  // namespace
