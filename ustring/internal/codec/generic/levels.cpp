// Architectures without vector kernels: every level is the scalar code.

#include "ustring/internal/codec/levels.h"

namespace ustring_codec {

bool level_supported(Level level) { return level == Level::scalar; }

const Kernels& kernels_of(Level) { return kScalarKernels; }

}  // namespace ustring_codec
