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

}  // namespace vendaro::text
