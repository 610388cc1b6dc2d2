/*
 * One scanner decides what is well-formed, and decoding, validation, replacement and the
 * conversion to UTF-16 all follow its verdict. Its sign tells good from bad and its size how far
 * to step, so loops over broken text still move forward. Counting and cutting skip the scanner and
 * look only at continuation bytes, which is why they need valid input.
 */
#include "text/utf8.h"

namespace vendaro::text {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// How many bytes from text[pos] form a well-formed sequence, or, when none
// does, the negated length of the ill-formed part to replace (at least 1).
long sequence_at(std::string_view text, std::size_t pos) {
  // Read without a bounds check, so pos must be below text.size().
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) lo = 0xA0;  // overlong
    if (lead == 0xED) hi = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) lo = 0x90;  // overlong
    if (lead == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    // Stray continuation bytes, C0 and C1 (overlong only), and F5 and up (above U+10FFFF).
    return -1;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (pos + k >= text.size()) return -static_cast<long>(k);
    const auto c = static_cast<unsigned char>(text[pos + k]);
    const bool ok = k == 1 ? (c >= lo && c <= hi) : is_continuation(c);
    // The byte that failed is left out, as it may start a character itself: E2 82 41 gives -2 and
    // 41 is read next. ED A0 80 fails at its second byte and so makes three parts of one byte
    // each.
    if (!ok) return -static_cast<long>(k);
  }
  return static_cast<long>(length);
}

}  // namespace

std::size_t decode_utf8(std::string_view text, std::size_t pos, char32_t& out) {
  const long length = sequence_at(text, pos);
  // `out` is left untouched here.
  if (length <= 0) return 0;
  const auto lead = static_cast<unsigned char>(text[pos]);
  // Indexed by sequence length: the bits of the lead byte that carry the value.
  static constexpr unsigned char LEAD_BITS[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t value = lead & LEAD_BITS[length];
  for (long k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(text[pos + k]) & 0x3F);
  out = value;
  return static_cast<std::size_t>(length);
}

// Surrogates and values above U+10FFFF are not checked for, so callers must pass scalar values.
// U+20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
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

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const long length = sequence_at(bytes, pos);
    if (length < 0) return false;
    pos += static_cast<std::size_t>(length);
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const long length = sequence_at(bytes, pos);
    if (length > 0) {
      out.append(bytes.substr(pos, static_cast<std::size_t>(length)));
      pos += static_cast<std::size_t>(length);
    } else {
      // Three bytes may stand in for one, so the result can outgrow the reserved size.
      out.append(REPLACEMENT);
      pos += static_cast<std::size_t>(-length);
    }
  }
  return out;
}

std::size_t scalar_count(std::string_view utf8) {
  std::size_t count = 0;
  // Each character has exactly one byte that is not a continuation.
  for (unsigned char c : utf8) count += !is_continuation(c);
  return count;
}

std::string_view first_scalars(std::string_view utf8, std::size_t count) {
  std::size_t i = 0;
  while (i < utf8.size() && count > 0) {
    // Take the lead byte, then its continuation bytes, so the cut never splits a character.
    ++i;
    while (i < utf8.size() && is_continuation(static_cast<unsigned char>(utf8[i]))) ++i;
    --count;
  }
  return utf8.substr(0, i);
}

std::u16string utf16_from_utf8(std::string_view utf8) {
  std::u16string out;
  // Enough for any input: no sequence gives more UTF-16 units than it has bytes.
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const long length = sequence_at(utf8, pos);
    if (length <= 0) {
      out.push_back(u'\uFFFD');
      pos += static_cast<std::size_t>(-length);
      continue;
    }
    char32_t c = 0;
    decode_utf8(utf8, pos, c);
    pos += static_cast<std::size_t>(length);
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      // U+1F600 leaves F600, whose upper bits give D83D and lower ten bits DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  }
  return out;
}

std::string utf8_from_utf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    // The size test comes before the look at the next unit, so a high surrogate at the very end
    // counts as unpaired.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      // The low half is used up too; read again, it would add a U+FFFD.
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

}  // namespace vendaro::text
