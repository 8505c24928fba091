// UTF-8 to code points, one sequence at a time (scalar/utf8_steps.h).

#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/scalar/utf8_steps.h"

namespace ustring_codec {
namespace scalar {

uint32_t* decode_utf8(const unsigned char* first, const unsigned char* last, uint32_t* out) {
    return decode_utf8_with(first, last, out, ScalarRuns{});
}

}  // namespace scalar
}  // namespace ustring_codec
