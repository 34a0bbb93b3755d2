// Wildcard patterns of the name filter: "*", "?", bracket sets with ranges and negation, and "\"
// escapes.
#pragma once
#include <string>

namespace crv {

// 1 when pattern is well formed: every set closed and not empty, no "\" at the end.
int IsValidPattern(const std::string& pattern);

// 1 when the whole of text matches the whole of pattern; an invalid pattern matches nothing.
// Characters compare as bytes (the caller folds case when it wants to).
int MatchWildcard(const std::string& pattern, const std::string& text);

}  // namespace crv
