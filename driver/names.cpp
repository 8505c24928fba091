/*
 * Cuts a text into the names between separator units, and key texts into names at backslashes;
 * SplitKeyPath builds on SplitNames and refuses any split with an empty name.
 */
#include "driver/names.h"

std::vector<std::u16string> SplitNames(const std::u16string& text,
                                       const std::u16string& separators) {
    // Starting with one empty name means each separator opens another, so n separators always give
    // n+1 names, and an empty text gives one empty name.
    std::vector<std::u16string> names(1);
    for (const char16_t c : text) {
        if (separators.find(c) != std::u16string::npos) {
            names.emplace_back();
        } else {
            names.back() += c;
        }
    }
    return names;
}

std::vector<std::u16string> SplitKeyPath(const char16_t* key) {
    std::vector<std::u16string> names = SplitNames(key, u"\\");
    for (const std::u16string& name : names) {
        // A leading, trailing or doubled backslash, as in "A\\\\B", yields an empty name here.
        if (name.empty()) return {};
    }
    return names;
}
