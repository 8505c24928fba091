#include "pathutils/internal/exact_object.h"

#include "pathutils/internal/path_chars.h"

namespace KoPathUtils::detail {

namespace {

using Kind = ObjectFacts::Kind;

bool IsSeparator(char16_t c) { return c == kBackslash; }

std::size_t LengthWithoutTrailingSeparators(const std::u16string& path) {
    std::size_t n = path.size();
    while (n > 0 && IsSeparator(path[n - 1])) --n;
    return n;
}

}  // namespace

bool MayOpenAccess(const ObjectFacts& facts) {
    switch (facts.kind) {
        case Kind::kDirectory: return true;
        case Kind::kRegularFile: return facts.link_count == 1;
        case Kind::kLink:
        case Kind::kOther: return false;
    }
    return false;
}

bool MayRemoveAsFile(const ObjectFacts& facts) {
    return facts.kind == Kind::kRegularFile || facts.kind == Kind::kOther;
}

bool MayRemoveAsFolder(const ObjectFacts& facts) { return facts.kind == Kind::kDirectory; }

bool IsSameFinalPath(const std::u16string& long_path, const std::u16string& final_path) {
    const std::size_t n = LengthWithoutTrailingSeparators(long_path);
    if (n == 0 || n != LengthWithoutTrailingSeparators(final_path)) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (FoldAscii(long_path[i]) != FoldAscii(final_path[i])) return false;
    }
    return true;
}

}  // namespace KoPathUtils::detail
