/*
 * Two kinds of lower-casing share one byte helper. The ASCII functions need no decoding, since
 * UTF-8 builds every other character from bytes of 0x80 and up. The Unicode one decodes each
 * character, maps it through the platform's own table and encodes the result again.
 */
#include "text/letter_case.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cwctype>
#include <locale.h>
#endif

#include "text/utf8.h"

namespace vendaro::text {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

#ifdef _WIN32
// The C library's towlower knows only ASCII on Windows; the system's
// locale-independent mapping knows Unicode (surrogate pairs included).
char32_t windows_lower(char32_t c) {
  wchar_t in[2];
  int n = 1;
  if (c < 0x10000) {
    in[0] = static_cast<wchar_t>(c);
  } else {
    // U+10400 goes in as the pair D801 DC00 and comes back as D801 DC28, which the last line joins
    // into U+10428.
    in[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    in[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    n = 2;
  }
  wchar_t out[2];
  // A failed call returns 0, which never equals n, so the character stays as it was.
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, n, out, n, nullptr, nullptr, 0) != n) return c;
  if (n == 1) return out[0];
  if (out[0] < 0xD800 || out[0] > 0xDBFF || out[1] < 0xDC00 || out[1] > 0xDFFF) return c;
  return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) + (out[1] - 0xDC00);
}
#endif

}  // namespace

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string unicode_lower(std::string_view utf8) {
#ifndef _WIN32
  // The C.UTF-8 locale carries the Unicode case tables in glibc, whatever
  // the user's own locale is.
  static locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
#endif
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t c = 0;
    const std::size_t length = decode_utf8(utf8, pos, c);
    if (length == 0) {
      out.push_back(utf8[pos++]);
      continue;
    }
    char32_t lowered = c;
    if (c < 0x80) {
      lowered = static_cast<char32_t>(lower(static_cast<char>(c)));
    } else {
#ifdef _WIN32
      lowered = windows_lower(c);
#else
      // Without that locale, characters beyond ASCII stay unchanged.
      if (utf8_locale != static_cast<locale_t>(0))
        lowered = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8_locale));
#endif
    }
    append_utf8(out, lowered);
    // Step by the length read, not written: lower-casing can change it, as from the three-byte
    // U+212A to the one-byte k.
    pos += length;
  }
  return out;
}

}  // namespace vendaro::text
