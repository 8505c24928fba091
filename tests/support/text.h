#pragma once

#include <string>

// UTF-16 text for a test message: each unit cut to a byte, which shows
// ASCII as it is and anything else as a stand-in.
inline std::string Narrow(const std::u16string& text) {
    std::string narrow;
    for (char16_t unit : text) narrow += static_cast<char>(unit);
    return narrow;
}
