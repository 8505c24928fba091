// Uses the libraries as a program of another project would: a path built
// with KoPathUtils::Combine, read back through ustring, and the error that
// a combination across drives raises; ustring as a value of the standard
// library, views in and UTF-8 out, the strict decoder, the file operations
// that say why; and, where the consumer builds one, its shared library
// that takes the archives in.
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "errors/KoException.h"
// The libraries hand a project their public headers only.
#if __has_include("ustring/internal/codec/levels.h") || \
                  __has_include("pathutils/platform/scoped_handle.h")
#error "a header that is not public is visible"
#endif
#include "pathutils/file_ops.h"
#include "pathutils/KoPathUtils.h"
#include "ustring/ustring.h"
#ifdef KO_CONSUMER_SHARED
#include "shared.h"
#endif

namespace {

int failures = 0;

void Expect(bool condition, const char* what) {
    if (!condition) {
        std::printf("FAIL: %s\n", what);
        ++failures;
    }
}

}  // namespace

int main() {
    const KoPathUtils::PathStyle windows = 2;
    const ustring combined = KoPathUtils::Combine(ustring(u"C:\\Games\\.\\Tarn\\"),
                                                  ustring(u"..\\Saves/slot 1"), windows);
    Expect(combined == ustring("C:\\Games\\Saves\\slot 1"),
           "Combine resolves the dots and separators");
    Expect(combined.length() == 21 && combined.at(-1) == u'1',
           "the combined text reads back by index");

    const ustring letters(u"\u00c5ngstr\u00f6m");
    Expect(letters.is_alpha() && letters.length() == 8, "ustring decodes UTF-16 and knows letters");

    bool raised = false;
    try {
        KoPathUtils::Combine(ustring("C:\\Games"), ustring("D:\\Saves"), windows);
    } catch (const KoException&) {
        raised = true;
    }
    Expect(raised, "Combine across drives raises a KoException");

    std::vector<ustring> names(2);
    names[0] = ustring(std::string_view("b\xC3\xA9"));
    names[1] = std::move(names[0]);
    const std::set<ustring> sorted = {names[1], ustring("a"), ustring(std::u16string_view(u"c"))};
    const std::unordered_set<ustring> hashed(sorted.begin(), sorted.end());
    Expect(names[0].empty() && sorted.begin()->to_utf8() == "a" && hashed.count(names[1]) == 1 &&
               names[1].to_utf8() == "b\xC3\xA9",
           "ustring moves, orders, hashes and gives UTF-8 back");
    std::size_t letters_counted = 0;
    for (uint32_t c : letters) letters_counted += c != 0;
    Expect(letters_counted == 8, "ustring is a range of code points");

    ustring strict;
    const ustring::Utf8Check check = strict.assign_utf8_strict(
        "a\xC0\xAF..\xC0\xAF"
        "b");
    Expect(!check.well_formed && check.error_offset == 1 && strict.empty(),
           "the strict decoder refuses an overlong slash and says where");

    std::error_code error;
    Expect(!KoPathUtils::RemoveFile(ustring("relative.txt"), error) &&
               error == std::errc::invalid_argument &&
               !KoPathUtils::Exists(ustring("relative.txt")),
           "the file operations say why they fail");

#ifdef KO_CONSUMER_SHARED
    Expect(ConsumerSharedLibraryWorks(), "the libraries work inside a shared library");
#endif

    if (failures == 0) std::printf("consumer: the Ko libraries work\n");
    return failures == 0 ? 0 : 1;
}
