#pragma once
// The few Unicode rules the printing routes need, on UTF-8 text.
#include <cstddef>
#include <string>
#include <string_view>

namespace vendaro::printing {

bool is_valid_utf8(std::string_view text);
// Valid UTF-8 with each broken sequence replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

// Removes Unicode white space (the White_Space property) at both ends.
// The text must be valid UTF-8.
std::string_view trim_unicode(std::string_view text);
inline bool is_blank(std::string_view text) { return trim_unicode(text).empty(); }

// Number of Unicode scalar values of valid UTF-8 text.
std::size_t scalar_count(std::string_view text);
// The first `count` scalar values of valid UTF-8 text.
std::string_view first_scalars(std::string_view text, std::size_t count);

}  // namespace vendaro::printing
