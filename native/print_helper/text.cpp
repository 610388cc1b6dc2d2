/*
 * Checks, counts, trims, lower-cases and repairs UTF-8 text. Most of the functions walk the bytes
 * with decode, moving on by the length it returns. A length of 0 marks a malformed sequence, and
 * the caller decides what follows: validation fails, trimming stops, lower-casing copies the byte
 * and sanitizing replaces it. The functions that return views point into the caller's text, so
 * that text must stay alive.
 */
#include "print_helper/text.h"

#include <cstdint>
#include <cwctype>
#ifndef _WIN32
#include <locale.h>
#endif

namespace vendaro::print_helper {
namespace {

// Decodes one scalar value at `pos`; returns the length, or 0 when the
// sequence is not well-formed UTF-8 (overlong forms and surrogates refused).
std::size_t decode(std::string_view s, std::size_t pos, char32_t& out) {
  // `pos` must be inside the text. `out` may hold a partial value when 0 is returned, so callers
  // look at the length first.
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t len;
  char32_t min;
  // C0 and C1 could only begin overlong forms, and bytes above F4 only values past U+10FFFF, so no
  // branch takes them.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, min = 0x80, out = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, min = 0x800, out = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, min = 0x10000, out = b0 & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (pos + len > s.size()) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    out = (out << 6) | (b & 0x3F);
  }
  // The lead byte does not rule out everything: E0 80 80 decodes to 0, below the minimum 0x800,
  // and ED A0 80 to the surrogate D800.
  if (out < min || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF)) return 0;
  return len;
}

// Expects a valid scalar value and does not check it. U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and
// the low six bits are 0x29.
void encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Includes the no-break space U+00A0 but not the zero-width space U+200B.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  char32_t c;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t len = decode(bytes, pos, c);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

std::size_t char_count(std::string_view utf8) {
  std::size_t count = 0;
  // Counts the bytes that are not continuation bytes, so a two-byte letter adds 1.
  for (unsigned char b : utf8) count += (b & 0xC0) != 0x80;
  return count;
}

std::string_view trim_unicode(std::string_view s) {
  std::size_t begin = 0;
  char32_t c;
  while (begin < s.size()) {
    const std::size_t len = decode(s, begin, c);
    if (len == 0 || !is_white_space(c)) break;
    begin += len;
  }
  std::size_t end = s.size();
  // Stopping at `begin` keeps the two ends from crossing; a text of white space alone gives an
  // empty view.
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    const std::size_t len = decode(s, start, c);
    // The decoded character must end exactly at `end`. With the bytes 20 80 the step back finds
    // the space, but its length of 1 leaves the stray 80 over, so both stay.
    if (len == 0 || start + len != end || !is_white_space(c)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

bool is_blank(std::string_view utf8) { return trim_unicode(utf8).empty(); }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    // Bytes of multi-byte characters lie outside A to Z, so UTF-8 text stays intact.
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

std::string unicode_lower(std::string_view utf8) {
#ifndef _WIN32
  // The C.UTF-8 locale carries the Unicode case tables in glibc, whatever
  // the user's own locale is.
  static locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
#endif
  std::string out;
  out.reserve(utf8.size());
  char32_t c;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t len = decode(utf8, pos, c);
    if (len == 0) {
      // A malformed byte is copied as it stands, so this function does not make bad text valid.
      out.push_back(utf8[pos++]);
      continue;
    }
    char32_t lower = c;
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') lower = c - 'A' + 'a';
    } else {
#ifdef _WIN32
      // wint_t has 16 bits on Windows, so characters above U+FFFF are left unchanged.
      if (c < 0x10000) lower = static_cast<char32_t>(towlower(static_cast<wint_t>(c)));
#else
      // If the locale could not be created, letters outside ASCII keep their case.
      if (utf8_locale != static_cast<locale_t>(0))
        lower = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8_locale));
#endif
    }
    encode(lower, out);
    pos += len;
  }
  return out;
}

std::string sanitize_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  char32_t c;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t len = decode(bytes, pos, c);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      // Moves on by one byte, so each bad byte gets its own replacement: E2 82 41 becomes two
      // U+FFFD and an "A".
      ++pos;
    } else {
      out.append(bytes.substr(pos, len));
      pos += len;
    }
  }
  return out;
}

}  // namespace vendaro::print_helper
