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

// The lengths up to `size` that cut an input just before, at and after a
// multiple of 8 (every vector width is one), and `size` itself.
inline std::vector<size_t> CutsNearVectorWidths(size_t size) {
    std::vector<size_t> cuts;
    for (size_t n = 0; n < size && n <= 136; ++n) {
        if (n % 8 <= 1 || n % 8 == 7) cuts.push_back(n);
    }
    cuts.push_back(size);
    return cuts;
}
