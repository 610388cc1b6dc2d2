/*
 * Checks two text helpers on fixed byte strings: one puts U+FFFD in place of ill-formed UTF-8, the
 * other cuts Unicode white space from both ends.
 */
#include "app/commands/text_decoding.h"

#include <gtest/gtest.h>

namespace vendaro::app {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8Lossy, ReplacesEachIllFormedPartOnce) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8D\x95", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8D\x95"},
      {"a\xFF" "b", "a" + R + "b"},
      {"\xE2\x82", R},                       // cut short: one replacement
      {"\xE2\x82" "x", R + "x"},
      {"\xC0\xAF", R + R},                   // overlong form
      {"\xED\xA0\x80", R + R + R},           // surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},   // beyond U+10FFFF
      {"\xF0\x9F\x8D", R},
      {std::string("\0x", 2), std::string("\0x", 2)},
  };
  // A sequence cut short is one part, so E2 82 gives one R; C0 can start no character, so C0 and
  // AF are replaced singly.
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
}

TEST(TrimUnicodeSpace, TrimsWhiteSpaceOnlyAtTheEnds) {
  EXPECT_EQ(trim_unicode_space(" \t\r\n{} \n"), "{}");
  // U+00A0 and U+2003 go in front, U+3000 and U+0085 behind; the inner space stays.
  EXPECT_EQ(trim_unicode_space("\xC2\xA0\xE2\x80\x83x y\xE3\x80\x80\xC2\x85"), "x y");
  EXPECT_EQ(trim_unicode_space("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // zero width space is not white space
  EXPECT_EQ(trim_unicode_space(" \xC2\xA0 "), "");
  EXPECT_EQ(trim_unicode_space(""), "");
}

}  // namespace
}  // namespace vendaro::app
