#pragma once

// The separator rewrite of path_syntax.cpp, which the normalisation of
// path_components.cpp starts with. Internal to the pathutils library.

#include <cstdint>

#include "pathutils/internal/path_style.h"
#include "ustring/ustring.h"

namespace KoPathUtils {
namespace detail {

// NormalizeSeparators in the decoded style; `separators` receives how many
// separators it wrote, which bounds the number of components of the result.
ustring RewriteSeparators(const StyleTraits& style, const ustring& path, uint32_t& separators);

}  // namespace detail
}  // namespace KoPathUtils
