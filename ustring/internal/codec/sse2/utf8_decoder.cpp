// UTF-8 to code points with SSE2: the scalar steps, with the runs of two-
// and four-byte sequences in 128-bit lanes (x86/utf8_runs_128.h).

#include "ustring/internal/codec/x86/kernels.h"
#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/x86/utf8_runs_128.h"

namespace ustring_codec {
namespace sse2 {

uint32_t* decode_utf8(const unsigned char* first, const unsigned char* last, uint32_t* out) {
    return decode_utf8_128(first, last, out);
}

}  // namespace sse2
}  // namespace ustring_codec
