// A shared library of the consumer project that takes the Ko archives in,
// as a plugin or a language module would: they must be position-
// independent for the link to succeed.
#include "shared.h"

#include "pathutils/KoPathUtils.h"
#include "ustring/ustring.h"

bool ConsumerSharedLibraryWorks() {
    const ustring joined = KoPathUtils::Combine(ustring("C:\\Games"), ustring("Tarn/saves"),
                                                KoPathUtils::kWindowsSyntax);
    return joined.to_utf8() == "C:\\Games\\Tarn\\saves";
}
