// Uses the libraries as a program of another project would: a path built
// with KoPathUtils::Combine, read back through ustring, and the error that
// a combination across drives raises.
#include <cstdio>

#include "errors/KoException.h"
#include "pathutils/KoPathUtils.h"
#include "ustring/ustring.h"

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

    if (failures == 0) std::printf("consumer: the Ko libraries work\n");
    return failures == 0 ? 0 : 1;
}
