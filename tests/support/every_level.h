#pragma once

// Runs a check once at every instruction-set level this processor has, each
// forced in turn, and leaves the codecs at their best level afterwards.

#include <cstddef>
#include <vector>

#include "ustring/internal/codec/levels.h"

template <typename Check>
void ForEveryLevel(Check check) {
    for (ustring_codec::Level level : ustring_codec::kLevels) {
        if (ustring_codec::force_level(level)) check(level);
    }
    ustring_codec::force_level(ustring_codec::best_level());
}

// The lengths at which the tests and fuzz targets cut an input of `size`
// bytes, units or code points: every one up to 200, which gives every tail
// that blocks of up to 64 leave, three blocks deep, and the last four.
inline std::vector<size_t> CutLengths(size_t size) {
    std::vector<size_t> cuts;
    for (size_t n = 0; n <= size; ++n) {
        if (n <= 200 || size - n < 4) cuts.push_back(n);
    }
    return cuts;
}
