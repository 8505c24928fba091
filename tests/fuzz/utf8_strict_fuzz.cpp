// ustring::assign_utf8_strict on any bytes, at every instruction-set level
// the processor has: the code points (U+FFFD for each maximal ill-formed
// subpart), the offset of the first error and the verdict must be the
// table-driven reference's, for the input cut at each length of CutLengths,
// each in a buffer of exactly its size so that the sanitizer catches
// a read past it. Refused input must leave the string as it was.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tests/support/every_level.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/utf_reference.h"
#include "ustring/ustring.h"

namespace {

void check_cut(const uint8_t* data, size_t size) {
    const std::vector<unsigned char> input(data, data + size);  // exactly its size
    const std::string_view view(reinterpret_cast<const char*>(input.data()), input.size());
    const utf_reference::StrictUtf8Result reference =
        utf_reference::DecodeUtf8Strict(input.data(), input.size());
    const bool well_formed = reference.first_error == size;

    ustring replaced;
    const ustring::Utf8Check check =
        replaced.assign_utf8_strict(view, ustring::OnMalformed::kReplace);
    FUZZ_CHECK(check.well_formed == well_formed);
    FUZZ_CHECK(check.error_offset == reference.first_error);
    FUZZ_CHECK(std::vector<uint32_t>(replaced.begin(), replaced.end()) == reference.points);

    ustring refused("kept");
    const ustring::Utf8Check again = refused.assign_utf8_strict(view);
    FUZZ_CHECK(again.error_offset == reference.first_error);
    FUZZ_CHECK(well_formed ? refused == replaced : refused == ustring("kept"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ForEveryLevel([&](ustring_codec::Level) {
        for (size_t cut : CutLengths(size)) check_cut(data, cut);
    });
    return 0;
}
