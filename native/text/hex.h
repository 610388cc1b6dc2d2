#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vendaro::text {

// Two lower-case hexadecimal digits per byte, most significant first.
std::string lower_hex(const unsigned char* bytes, std::size_t size);
inline std::string lower_hex(std::string_view bytes) {
  return lower_hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The bytes of an even number of hexadecimal digits (either case); nothing
// for any other text.
std::optional<std::string> parse_hex(std::string_view digits);

// The value of one hexadecimal digit (either case), -1 for any other byte.
int hex_digit_value(char c);

// Each "%" followed by two hexadecimal digits becomes the byte they name;
// any other "%" stays as it is. With plus_is_space, "+" becomes a space (the
// form encoding of query strings).
std::string percent_decode(std::string_view text, bool plus_is_space);

}  // namespace vendaro::text
