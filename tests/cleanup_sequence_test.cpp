// The cleanup sequence driven through fake platform services: what runs, in
// which order, and when the settings-file step is left out.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "driver/cleanup_sequence.h"

namespace {

// Writes `folder` (units, not necessarily terminated) and answers `result`;
// resolves it to `resolved`; records everything the sequence asks for.
class FakeServices final : public CleanupServices {
public:
    FakeServices(bool result, std::u16string folder, std::u16string resolved)
        : result_(result), folder_(std::move(folder)), resolved_(std::move(resolved)) {}

    bool LookUpLocalAppDataFolder(char16_t (&folder)[kFolderTextUnits]) override {
        for (char16_t unit : folder) {
            if (unit != u'\0')
                ADD_FAILURE() << "the folder buffer is not zero-filled before the lookup";
        }
        events.push_back(u"lookup");
        folder_.copy(folder, folder_.size());
        return result_;
    }

    std::u16string ResolveFolder(const char16_t* folder) override {
        events.push_back(u"resolve " + std::u16string(folder));
        return resolved_;
    }

    void RemoveSettingsFile(Path& folder) override {
        ustring text(folder.Text());
        events.push_back(u"settings " + std::u16string(text.wide_c_str()));
    }

    bool DeleteClassesRootKey(const char16_t* key) override {
        events.push_back(u"delete " + std::u16string(key));
        return false;
    }

    std::vector<std::u16string> events;

private:
    bool result_;
    std::u16string folder_;
    std::u16string resolved_;
};

const std::vector<std::u16string> kKeyDeletions = {
    u"delete Software\\Belmarch\\1.0\\Preferences",
    u"delete Software\\Orvik\\1.0\\Preferences",
    u"delete Software\\Quillmoor\\2.0\\Preferences",
};

const std::u16string kFolder = u"C:\\Users\\u1\\AppData\\Local";
const std::u16string kLongest(kFolderTextUnits - 1, u'a');

struct LookupCase {
    const char* name;
    bool result;
    std::u16string folder;
    std::u16string resolved;
    bool resolves;
    bool settings_step_runs;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class CleanupSequence : public testing::TestWithParam<LookupCase> {};

TEST_P(CleanupSequence, RunsLookupThenSettingsStepOnlyForAUsableFolderThenTheThreeKeysInOrder) {
    const LookupCase& c = GetParam();
    FakeServices services(c.result, c.folder, c.resolved);

    EXPECT_EQ(RunCleanupSequence(services), 0);

    std::vector<std::u16string> expected = {u"lookup"};
    if (c.resolves) expected.push_back(u"resolve " + c.folder);
    if (c.settings_step_runs) expected.push_back(u"settings " + c.resolved);
    expected.insert(expected.end(), kKeyDeletions.begin(), kKeyDeletions.end());
    EXPECT_EQ(services.events, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, CleanupSequence,
    testing::Values(LookupCase{"Found", true, kFolder, kFolder, true, true},
                    LookupCase{"FoundLongestText", true, kLongest, u"C:\\" + kLongest, true, true},
                    // The settings path is built from what the folder resolves to.
                    LookupCase{"FoundThroughALink", true, u"/home/u1/.local/share",
                               u"/data/u1/.local/share", true, true},
                    LookupCase{"Failed", false, u"", u"", false, false},
                    // A failing lookup may still leave text behind; it is not used.
                    LookupCase{"FailedWithText", false, kFolder, kFolder, false, false},
                    // An empty text would make the settings path relative to the current folder.
                    LookupCase{"FoundButEmpty", true, u"", u"", false, false},
                    LookupCase{"FoundButUnterminated", true, std::u16string(kFolderTextUnits, u'a'),
                               u"", false, false},
                    LookupCase{"FoundButNotResolved", true, kFolder, u"", true, false},
                    // The path layer would read this text as another folder than the system.
                    LookupCase{"ResolvedButAmbiguous", true, kFolder, u"C:\\Users\\u1\\..\\u2",
                               true, false}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

}  // namespace
