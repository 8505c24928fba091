#pragma once

// The vector kernels for x86, one namespace per level. Each level's file is
// compiled with that level's target options only (ustring/CMakeLists.txt),
// so nothing here may be called before codec_levels_x86.cpp has found the
// level supported. Each function behaves exactly as its scalar namespace
// twin in codec_levels.h.

#include <cstddef>
#include <cstdint>

namespace ustring_codec {

namespace sse2 {
#include "ustring/internal/codec/functions.h"
}  // namespace sse2

namespace avx2 {
#include "ustring/internal/codec/functions.h"
}  // namespace avx2

namespace avx512 {
#include "ustring/internal/codec/functions.h"
}  // namespace avx512

}  // namespace ustring_codec
