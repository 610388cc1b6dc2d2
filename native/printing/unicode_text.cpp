/*
 * Checks, repairs, trims and cuts UTF-8 held as bytes. valid_sequence_at is the strict judge
 * behind is_valid_utf8 and to_utf8_lossy. The trimming, counting and cutting functions trust their
 * input instead: decode_at reads as many bytes as the lead byte promises. Text of unknown origin
 * must be checked or repaired before it is trimmed.
 */
#include "printing/unicode_text.h"

#include <cstdint>

namespace vendaro::printing {

namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the sequence that starts with `lead`, 0 for a byte that cannot start one.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only start overlong forms, and bytes from F5 up only values above U+10FFFF, so
  // they give 0 like a continuation byte.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes the scalar value at text[i] of valid UTF-8; sets `length`.
char32_t decode_at(std::string_view text, std::size_t i, std::size_t& length) {
  auto c = static_cast<unsigned char>(text[i]);
  length = sequence_length(c);
  if (length <= 1) {
    length = 1;
    return c;
  }
  // The shift leaves the lead byte's payload bits. For E2 80 A8 the length is 3 and the mask 0x0F,
  // giving 2; the next bytes make it 0x80, then 0x2028, a line separator.
  char32_t value = c & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return value;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// How many bytes from text[i] form a valid sequence (its full length), or,
// when broken, the negated length of its longest valid beginning (at least 1).
long valid_sequence_at(std::string_view text, std::size_t i) {
  auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = sequence_length(lead);
  if (length == 0) return -1;
  for (std::size_t k = 1; k < length; ++k) {
    // Text that ends inside a sequence: a final E2 82 gives -2.
    if (i + k >= text.size()) return -static_cast<long>(k);
    auto c = static_cast<unsigned char>(text[i + k]);
    bool ok = is_continuation(c);
    // Only the second byte has a narrower range after certain leads; later ones may be any
    // continuation byte.
    if (k == 1) {
      if (lead == 0xE0 && c < 0xA0) ok = false;   // overlong
      if (lead == 0xED && c >= 0xA0) ok = false;  // surrogate
      if (lead == 0xF0 && c < 0x90) ok = false;   // overlong
      if (lead == 0xF4 && c >= 0x90) ok = false;  // above U+10FFFF
    }
    if (!ok) return -static_cast<long>(k);
  }
  return static_cast<long>(length);
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    long n = valid_sequence_at(text, i);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    long n = valid_sequence_at(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      // One U+FFFD stands for the whole broken beginning: E2 82 41 becomes U+FFFD and "A". The
      // step is at least 1, so the loop always moves on.
      out += "\xEF\xBF\xBD";
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

std::string_view trim_unicode(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t length;
    if (!is_white_space(decode_at(text, begin, length))) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Steps back to the lead byte before decoding. For a final C2 A0 it moves from A0 to C2, reads
    // U+00A0 and drops both bytes.
    std::size_t start = end - 1;
    while (start > begin && is_continuation(static_cast<unsigned char>(text[start]))) --start;
    std::size_t length;
    if (!is_white_space(decode_at(text, start, length))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text)
    if (!is_continuation(c)) ++count;
  return count;
}

// With 61 C3 A9 62 and a count of 2, the result is the first three bytes. A count beyond the
// text's length returns all of it.
std::string_view first_scalars(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  while (i < text.size() && count > 0) {
    ++i;
    while (i < text.size() && is_continuation(static_cast<unsigned char>(text[i]))) ++i;
    --count;
  }
  return text.substr(0, i);
}

}  // namespace vendaro::printing
