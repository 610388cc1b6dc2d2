#pragma once
// UTF-8 helpers for ticket text and printer names: validation, counting
// Unicode scalar values, trimming Unicode white space and lower-casing.
#include <cstddef>
#include <string>
#include <string_view>

namespace vendaro::print_helper {

bool is_valid_utf8(std::string_view bytes);
// Number of Unicode scalar values; the text must be valid UTF-8.
std::size_t char_count(std::string_view utf8);
// Removes characters with the Unicode White_Space property at both ends.
std::string_view trim_unicode(std::string_view utf8);
bool is_blank(std::string_view utf8);
// ASCII lower-casing only, everything else unchanged.
std::string ascii_lower(std::string_view text);
// Unicode lower-casing of every character (simple case mapping).
std::string unicode_lower(std::string_view utf8);
// Invalid sequences become U+FFFD, so the result is always valid UTF-8.
std::string sanitize_utf8(std::string_view bytes);

}  // namespace vendaro::print_helper
