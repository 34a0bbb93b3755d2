// Wildcard matching: a left-to-right scan with one level of backtracking per "*".
#include "wildcard.h"

#include <algorithm>

namespace crv {

namespace {
enum Result { kMatch, kNoMatch, kTextEnded, kInvalid };

// Scans the set that starts at pattern[*i] == '[' and tests ch against it. Leaves *i after the
// closing "]". Returns kMatch, kNoMatch or kInvalid.
Result MatchSet(const std::string& p, size_t* i, unsigned char ch) {
  size_t k = *i + 1;
  const size_t n = p.size();
  bool invert = false;
  if (k < n && (p[k] == '!' || p[k] == '^')) {
    invert = true;
    ++k;
  }
  if (k >= n || p[k] == ']') return kInvalid;  // empty set, or "]" as first member
  bool member = false;
  for (;;) {
    if (k >= n) return kInvalid;  // unterminated set
    if (p[k] == ']') {
      ++k;
      break;
    }
    if (p[k] == '\\' && ++k >= n) return kInvalid;
    unsigned char first = static_cast<unsigned char>(p[k++]);
    unsigned char last = first;
    // "a-z" is a range; a "-" just before the closing "]" is a member of its own.
    if (k + 1 < n && p[k] == '-' && p[k + 1] != ']') {
      ++k;
      if (p[k] == '\\' && ++k >= n) return kInvalid;
      last = static_cast<unsigned char>(p[k++]);
    }
    if (ch >= std::min(first, last) && ch <= std::max(first, last)) member = true;
  }
  *i = k;
  return member != invert ? kMatch : kNoMatch;
}

Result Match(const std::string& p, size_t i, const std::string& t, size_t j);

// The pattern at p[i] starts with "*": the following "*" and "?" are taken together, then every
// position of the rest of the text is tried.
Result AfterStar(const std::string& p, size_t i, const std::string& t, size_t j) {
  while (i < p.size() && (p[i] == '*' || p[i] == '?')) {
    if (p[i] == '?') {
      if (j >= t.size()) return kTextEnded;
      ++j;
    }
    ++i;
  }
  if (i == p.size()) return kMatch;
  for (; j < t.size(); ++j) {
    Result r = Match(p, i, t, j);
    // A failure that ran out of text, or met another "*" that tried every position, cannot
    // be helped by starting later.
    if (r != kNoMatch) return r;
  }
  return kTextEnded;
}

Result Match(const std::string& p, size_t i, const std::string& t, size_t j) {
  while (i < p.size()) {
    if (j >= t.size()) return p.compare(i, std::string::npos, "*") == 0 ? kMatch : kTextEnded;
    switch (p[i]) {
      case '?':
        ++i;
        ++j;
        break;
      case '*':
        return AfterStar(p, i, t, j);
      case '[': {
        Result r = MatchSet(p, &i, static_cast<unsigned char>(t[j]));
        if (r != kMatch) return r;
        ++j;
        break;
      }
      case '\\':
        if (++i >= p.size()) return kInvalid;
        [[fallthrough]];
      default:
        if (p[i] != t[j]) return kNoMatch;
        ++i;
        ++j;
    }
  }
  return j == t.size() ? kMatch : kNoMatch;
}
}  // namespace

int IsValidPattern(const std::string& pattern) {
  for (size_t i = 0; i < pattern.size();) {
    if (pattern[i] == '\\') {
      if (i + 1 >= pattern.size()) return 0;
      i += 2;
    } else if (pattern[i] == '[') {
      if (MatchSet(pattern, &i, 0) == kInvalid) return 0;
    } else {
      ++i;
    }
  }
  return 1;
}

int MatchWildcard(const std::string& pattern, const std::string& text) {
  if (!IsValidPattern(pattern)) return 0;
  return Match(pattern, 0, text, 0) == kMatch ? 1 : 0;
}

}  // namespace crv
