#pragma once

// What a PathStyle code means, decoded once where a path operation starts and
// passed on as a record, so that no other code tests the code's bits.
// Internal to the pathutils library and its tests.

#include <cstdint>

#include "pathutils/KoPathUtils.h"

namespace KoPathUtils {
namespace detail {

// The three things a style decides.
struct StyleTraits {
    uint32_t separator;  // written between names: backslash or slash
    bool windows;        // drive prefixes, UNC '\\' and long-path '\\?\' are recognised
    bool fold_case;      // FoldCase and Normalize(..., fold = true) lower-case A to Z
};

// The bit of value 2 selects Windows syntax; only the exact value 1 keeps the
// case of names. Nothing else in the code is looked at: 0 is slash syntax
// with folding, 3 (or -1) Windows syntax with folding.
constexpr StyleTraits DecodeStyle(PathStyle style) {
    const bool windows = (style & 2) != 0;
    return StyleTraits{windows ? 0x5Cu : 0x2Fu, windows, style != 1};
}

}  // namespace detail
}  // namespace KoPathUtils
