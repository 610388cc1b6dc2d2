/*
 * White space is judged on decoded characters, so a byte A0 inside a longer sequence is not taken
 * for U+00A0. Trimming and searching share one helper that also tells how far to step. The trimmed
 * result is a view into the caller's bytes.
 */
#include "text/unicode_space.h"

#include "text/utf8.h"

namespace vendaro::text {

namespace {

// The character of `length` bytes at text[pos] is white space.
bool space_at(std::string_view text, std::size_t pos, std::size_t& length) {
  char32_t c = 0;
  length = decode_utf8(text, pos, c);
  if (length == 0) {
    // A length of 0 would keep the search from moving on.
    length = 1;
    return false;
  }
  return is_unicode_space(c);
}

}  // namespace

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_unicode_space(std::string_view utf8) {
  std::size_t begin = 0;
  std::size_t length = 0;
  while (begin < utf8.size() && space_at(utf8, begin, length)) begin += length;
  std::size_t end = utf8.size();
  while (end > begin) {
    // Back to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) --start;
    // The character must end exactly at `end`: in 20 80 the space covers only the first byte, so
    // the stray 80 stops the trim.
    if (!space_at(utf8, start, length) || start + length != end) break;
    end = start;
  }
  return utf8.substr(begin, end - begin);
}

bool contains_unicode_space(std::string_view utf8) {
  std::size_t length = 0;
  for (std::size_t pos = 0; pos < utf8.size(); pos += length)
    if (space_at(utf8, pos, length)) return true;
  return false;
}

}  // namespace vendaro::text
