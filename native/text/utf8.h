#pragma once
// UTF-8: decoding one scalar value, validity, counting, and the
// replacement of broken sequences.
#include <cstddef>
#include <string>
#include <string_view>

namespace vendaro::text {

// Length of the well-formed sequence at text[pos], its scalar value in
// `out`; 0 when the bytes there are ill-formed (overlong, a surrogate, above
// U+10FFFF, cut short).
std::size_t decode_utf8(std::string_view text, std::size_t pos, char32_t& out);

// Appends the UTF-8 form of a scalar value.
void append_utf8(std::string& out, char32_t c);

bool is_valid_utf8(std::string_view bytes);

// Valid UTF-8 with every maximal ill-formed part replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Number of Unicode scalar values of valid UTF-8.
std::size_t scalar_count(std::string_view utf8);

// The first `count` scalar values of valid UTF-8.
std::string_view first_scalars(std::string_view utf8, std::size_t count);

// UTF-16 of UTF-8 text; each maximal ill-formed part becomes U+FFFD.
std::u16string utf16_from_utf8(std::string_view utf8);

// UTF-8 of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view utf16);

}  // namespace vendaro::text
