#pragma once

#include <string>
#include <vector>

// Key texts and folder paths cut into their names.

// The names of `text` between the units in `separators`, empty names
// included: "A\\B" gives "A" and "B", "\\A" gives "" and "A", "" gives "".
std::vector<std::u16string> SplitNames(const std::u16string& text,
                                       const std::u16string& separators);

// The names of a key text, split at its backslashes: "A\\B" gives "A" and
// "B". Nothing when a name is empty, since no key has an empty name.
std::vector<std::u16string> SplitKeyPath(const char16_t* key);
