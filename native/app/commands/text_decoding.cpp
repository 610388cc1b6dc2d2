/*
 * Repairs and trims UTF-8 text that may contain broken bytes. Both public functions walk the bytes
 * with sequence_length, which either measures one valid character or tells how many bytes to give
 * up on. Trimming also decodes each character to test it for white space, and it returns a view
 * into the caller's bytes, which must outlive it.
 */
#include "app/commands/text_decoding.h"

#include <cstdint>

namespace vendaro::app {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool in(unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; }

// Length of the valid sequence at `at`, or 0 with `bad` set to how many bytes
// form the ill-formed part to replace.
size_t sequence_length(std::string_view s, size_t at, size_t& bad) {
  auto c = static_cast<unsigned char>(s[at]);
  if (c < 0x80) return 1;
  size_t length;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (in(c, 0xC2, 0xDF)) {
    length = 2;
  } else if (in(c, 0xE0, 0xEF)) {
    length = 3;
    // The narrowed second byte keeps out overlong forms (after E0 and F0), surrogates (after ED)
    // and values above U+10FFFF (after F4).
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (in(c, 0xF0, 0xF4)) {
    length = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  for (size_t k = 1; k < length; ++k) {
    if (at + k >= s.size()) {
      bad = k;
      return 0;
    }
    auto next = static_cast<unsigned char>(s[at + k]);
    bool ok = k == 1 ? in(next, lo, hi) : in(next, 0x80, 0xBF);
    if (!ok) {
      // The offending byte is not counted, so it gets its own chance as a start. In E2 82 41 the
      // third byte fails at k = 2: two bytes are replaced and the 41 survives as "A".
      bad = k;
      return 0;
    }
  }
  return length;
}

// Needs a nonzero length from sequence_length, as nothing is checked here. C2 A0 gives (2 << 6) |
// 0x20 = 0xA0, the no-break space.
std::uint32_t decode_at(std::string_view s, size_t at, size_t length) {
  auto b = [&](size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + k])); };
  switch (length) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

bool is_white_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    size_t bad = 0;
    size_t length = sequence_length(bytes, at, bad);
    if (length == 0) {
      // One mark stands for the whole bad part. `bad` is at least 1, so the loop moves on; the
      // mark's three bytes can make the output longer than the input.
      out.append(kReplacement);
      at += bad;
    } else {
      out.append(bytes.substr(at, length));
      at += length;
    }
  }
  return out;
}

std::string_view trim_unicode_space(std::string_view s) {
  // From the front: decode forwards.
  size_t begin = 0;
  while (begin < s.size()) {
    size_t bad = 0;
    size_t length = sequence_length(s, begin, bad);
    // A broken byte counts as text and ends the trimming.
    if (length == 0 || !is_white_space(decode_at(s, begin, length))) break;
    begin += length;
  }
  // From the back: step to the start of each character.
  size_t end = s.size();
  while (end > begin) {
    size_t start = end - 1;
    // Passes over at most three continuation bytes, the most a valid character has.
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4)
      --start;
    size_t bad = 0;
    size_t length = sequence_length(s, start, bad);
    // The character must fill the span exactly. For a space followed by a stray 80, `start` lands
    // on the space with length 1 against a span of 2, so trimming stops. A length of 0 never
    // matches, which keeps decode_at within its precondition.
    if (length != end - start || !is_white_space(decode_at(s, start, length))) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

}  // namespace vendaro::app
