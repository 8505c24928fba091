#pragma once

// The vector kernels for x86, one namespace per level. Each level's file is
// compiled with that level's target options only (its level.cmake), so
// nothing here may be called before x86/levels.cpp has found the
// level supported. Each function behaves exactly as its scalar namespace
// twin in levels.h.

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
