// The text helpers both programs share.
#include <gtest/gtest.h>

#include "text/hex.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vendaro::text {
namespace {

// Expected results add one R for each replacement that should be made, so the number of them
// matters as much as their place.
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// Validity and the replacement agree: a text is valid exactly when nothing
// in it is replaced.
TEST(Utf8, ReplacesEachIllFormedPartOnce) {
  // A sequence that starts well but is cut short counts as one part, so E2 82 gives one R. ED A0
  // 80 gives three: A0 may not follow ED, so ED is replaced alone, and A0 and 80 are then stray
  // continuation bytes, replaced one by one.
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
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}

TEST(TrimUnicodeSpace, TrimsWhiteSpaceOnlyAtTheEnds) {
  EXPECT_EQ(trim_unicode_space(" \t\r\n{} \n"), "{}");
  // The ends hold a no-break space, an em space, an ideographic space and a next-line character,
  // so trimming has to go by whole code points. The plain space between x and y stays.
  EXPECT_EQ(trim_unicode_space("\xC2\xA0\xE2\x80\x83x y\xE3\x80\x80\xC2\x85"), "x y");
  EXPECT_EQ(trim_unicode_space("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // zero width space is not white space
  EXPECT_EQ(trim_unicode_space(" \xC2\xA0 "), "");
  EXPECT_EQ(trim_unicode_space(""), "");
  // A broken sequence is not white space, even next to some.
  EXPECT_EQ(trim_unicode_space(" \xFF "), "\xFF");
  // E2 80 could begin an em space but is cut short. It stays, and so does the space before it,
  // which is then not at the end.
  EXPECT_EQ(trim_unicode_space("x \xE2\x80"), "x \xE2\x80");
  EXPECT_TRUE(contains_unicode_space("a\xE3\x80\x80" "b"));
  EXPECT_FALSE(contains_unicode_space("a\xE2\x80\x8B" "b\xFF"));
}

TEST(Hex, EveryByteRoundTripsAndOnlyDigitPairsParse) {
  std::string all;
  // The counter is an int because an unsigned char would wrap to 0 after 255 and the loop would
  // not end.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string digits = lower_hex(all);
  EXPECT_EQ(digits.substr(0, 6), "000102");
  EXPECT_EQ(digits.substr(digits.size() - 4), "feff");
  EXPECT_EQ(parse_hex(digits), all);
  EXPECT_EQ(parse_hex("ABcd"), std::string("\xAB\xCD"));
  EXPECT_EQ(parse_hex(""), std::string());
  // Odd lengths are refused, and so are the leading space and sign that strtol would accept.
  for (const char* bad : {"a", "abc", "0g", " 0", "+1"}) EXPECT_EQ(parse_hex(bad), std::nullopt) << bad;
}

TEST(Hex, PercentDecodingTakesOnlyWholeEscapes) {
  // A plus is turned into a space only where it stands in the input: "a+b%2B" gives "a b+", so the
  // plus that comes out of %2B must not be converted afterwards.
  struct Case {
    const char* in;
    bool plus_is_space;
    std::string out;
  } cases[] = {
      {"a%2Fb%2fc", false, "a/b/c"},
      {"%00x", false, std::string("\0x", 2)},
      {"%", false, "%"},
      {"%4", false, "%4"},
      {"%4g%zz", false, "%4g%zz"},
      {"100%", false, "100%"},
      {"a+b%2B", false, "a+b+"},
      {"a+b%2B", true, "a b+"},
      {"%E2%82%AC", true, "\xE2\x82\xAC"},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in, c.plus_is_space), c.out) << c.in;
}

TEST(Utf16, ConvertsBothWaysAndReplacesWhatCannotBeConverted) {
  EXPECT_EQ(utf16_from_utf8("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8D\x95"), u"Caf\u00E9 \u20AC \U0001F355");
  EXPECT_EQ(utf16_from_utf8(""), u"");
  EXPECT_EQ(utf16_from_utf8("a\xFF" "b\xE2\x82"), u"a\uFFFDb\uFFFD");
  EXPECT_EQ(utf16_from_utf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate
  EXPECT_EQ(utf8_from_utf16(u"Caf\u00E9 \U0001F355"), "Caf\xC3\xA9 \xF0\x9F\x8D\x95");
  // D83C and DF55 are the two halves of U+1F355. The closing 0 ends each array, as they are passed
  // without a length.
  const char16_t lone_high[] = {u'a', 0xD83C, u'b', 0};
  const char16_t lone_low[] = {0xDF55, 0};
  const char16_t reversed[] = {0xDF55, 0xD83C, 0};
  EXPECT_EQ(utf8_from_utf16(lone_high), "a" + R + "b");
  EXPECT_EQ(utf8_from_utf16(lone_low), R);
  EXPECT_EQ(utf8_from_utf16(reversed), R + R);
  EXPECT_EQ(utf8_from_utf16(std::u16string_view(u"x\0y", 3)), std::string("x\0y", 3));
  // Every scalar value survives the round trip.
  std::string all;
  // Steps by one up to 0x800, which takes in all one- and two-byte forms, then by 97 to sample the
  // longer ones. Surrogates are left out because they would come back as replacements.
  for (char32_t c = 0; c <= 0x10FFFF; c += (c < 0x800 ? 1 : 97))
    if (c < 0xD800 || c > 0xDFFF) append_utf8(all, c);
  EXPECT_EQ(utf8_from_utf16(utf16_from_utf8(all)), all);
}

}  // namespace
}  // namespace vendaro::text
