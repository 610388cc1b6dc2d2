#pragma once
// White space as Unicode defines it (the White_Space property) in UTF-8
// text. A broken sequence is never white space.
#include <string_view>

namespace vendaro::text {

bool is_unicode_space(char32_t c);

// The text without white space at either end.
std::string_view trim_unicode_space(std::string_view utf8);

bool contains_unicode_space(std::string_view utf8);

// Empty or white space only.
inline bool is_blank(std::string_view utf8) { return trim_unicode_space(utf8).empty(); }

}  // namespace vendaro::text
