// The one splitter of key texts and folder paths into names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/names.h"
#include "tests/support/text.h"

namespace {

using Names = std::vector<std::u16string>;

// SplitNames splits at any unit of the separator set and keeps every empty name, so n separators
// always give n + 1 names: the empty text gives one empty name, and a leading or trailing
// separator gives an empty name at that end.
TEST(Names, SplitAtTheGivenSeparatorsKeepingEmptyNames) {
    struct Row {
        std::u16string text;
        std::u16string separators;
        Names names;
    };
    const Row rows[] = {
        {u"", u"\\", {u""}},
        {u"A", u"\\", {u"A"}},
        {u"A\\B\\C", u"\\", {u"A", u"B", u"C"}},
        {u"A/B\\C", u"\\", {u"A/B", u"C"}},
        {u"A/B\\C", u"/\\", {u"A", u"B", u"C"}},
        {u"\\\\server\\share", u"/\\", {u"", u"", u"server", u"share"}},
        {u"/home/", u"/\\", {u"", u"home", u""}},
    };
    // Narrow of the text labels the failing row.
    for (const Row& row : rows) {
        EXPECT_EQ(SplitNames(row.text, row.separators), row.names) << Narrow(row.text);
    }
}

// SplitKeyPath splits only at backslashes and yields no names at all when any name would be empty:
// the empty text, a leading or trailing backslash, or two in a row.
TEST(Names, AKeyTextWithAnEmptyNameNamesNoKey) {
    const std::pair<std::u16string, Names> rows[] = {
        {u"Software\\Orvik\\1.0\\Preferences", {u"Software", u"Orvik", u"1.0", u"Preferences"}},
        {u"Software", {u"Software"}},
        {u"a/b\\c", {u"a/b", u"c"}},
        {u"", {}},
        {u"\\Software", {}},
        {u"Software\\", {}},
        {u"Software\\\\Orvik", {}},
    };
    // The key is passed as a zero-terminated text.
    for (const auto& [key, names] : rows) {
        EXPECT_EQ(SplitKeyPath(key.c_str()), names) << Narrow(key);
    }
}

}  // namespace
