/*
 * Decides, with no system call, what the file operations may do with an object from the facts read
 * through its open handle, and whether a reported final path names the place asked for.
 */
#include "pathutils/internal/exact_object.h"

#include "pathutils/windows_path_forms.h"

namespace KoPathUtils::detail {

namespace {

using Kind = ObjectFacts::Kind;

}  // namespace

bool MayOpenAccess(const ObjectFacts& facts) {
    switch (facts.kind) {
        case Kind::kDirectory: return true;
        case Kind::kRegularFile: return facts.link_count == 1;
        case Kind::kLink:
        case Kind::kOther: return false;
    }
    // Reached only for a Kind value outside the four listed, which is refused.
    return false;
}

bool MayRemoveAsFile(const ObjectFacts& facts) {
    return facts.kind == Kind::kRegularFile || facts.kind == Kind::kOther;
}

bool MayRemoveAsFolder(const ObjectFacts& facts) { return facts.kind == Kind::kDirectory; }

bool IsSameFinalPath(const std::u16string& long_path, const std::u16string& final_path) {
    const std::u16string place = ComparablePathForm(long_path);
    // An empty comparable form matches nothing, so two texts that both fail to convert never count
    // as the same place.
    return !place.empty() && place == ComparablePathForm(final_path);
}

}  // namespace KoPathUtils::detail
