#pragma once
#include <string>
#include <string_view>

namespace vendaro::text {

// A-Z to a-z; every other byte unchanged.
std::string ascii_lower(std::string_view text);

// Equal when A-Z and a-z are taken as the same letters.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// Unicode lower-casing of every character (simple case mapping); broken
// sequences are kept as they are.
std::string unicode_lower(std::string_view utf8);

}  // namespace vendaro::text
