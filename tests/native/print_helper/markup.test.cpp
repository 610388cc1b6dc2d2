/*
 * Checks how ticket text becomes typed lines before any renderer sees it. split_lines cuts the
 * text, parse_layout_header decides from the first line whether the ticket is designed or plain,
 * and read_ticket gives each line its kind by that mode, its marker and its position. Styled lines
 * and column counts are also tested on their own. Nearly every test is a table of edge cases, with
 * the input as the failure message.
 */
#include <gtest/gtest.h>

#include "print_helper/markup.h"

namespace vendaro::print_helper {
namespace {

using Lines = std::vector<std::string_view>;

TEST(SplitLines, CutsAtLineFeedsAndDropsTheCarriageReturnBeforeThem) {
  // A line feed ends a line and does not open another, so "a\n" is one line, "\n" is one empty
  // line and empty text has none. Only a single carriage return right before a line feed is
  // dropped; elsewhere it is text.
  const struct {
    std::string_view text;
    Lines lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb", {"a\rb"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r", {"a\r"}},
      {"a\n", {"a"}},
      {"", {}},
      {"\n", {""}},
      {"a\r\r\nb", {"a\r", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_lines(c.text), c.lines) << c.text;
}

TEST(LayoutHeader, OnlyAWellFormedFirstLineSelectsDesignedMode) {
  // Zero is a valid count and differs from no header, hence the optional. Spaces around the number
  // and a plus sign are allowed, while a space before the marker is not. The number must fit 64
  // bits: the largest value parses, and one more makes the line no header instead of wrapping.
  const struct {
    std::string_view text;
    std::optional<std::uint64_t> columns;
  } cases[] = {
      {"\x1D" "D:32\nx", 32},
      {"\x1D" "D: +42 \nx", 42},
      {"\x1D" "D:0", 0},
      {"\x1D" "D:32\r\nx", 32},
      {"\x1D" "D:18446744073709551615", UINT64_MAX},
      {" \x1D" "D:32", std::nullopt},
      {"\x1D" "D:", std::nullopt},
      {"\x1D" "D:+", std::nullopt},
      {"\x1D" "D:-5", std::nullopt},
      {"\x1D" "D:3 2", std::nullopt},
      {"\x1D" "D:123456789012345678901", std::nullopt},
      {"\x1D" "D:18446744073709551616", std::nullopt},
      {"\x1D" "D32", std::nullopt},
      {"\x1D" "D", std::nullopt},
      {"x\n\x1D" "D:32", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_layout_header(c.text), c.columns) << c.text;
}

TEST(StyledLine, ParsesSizeFlagsAndText) {
  // The size must fit 16 bits and is then held to 30 to 500: 25 becomes 30 and 65535 becomes 500,
  // but 70000 refuses the line. Among the flags c beats r in either order, case matters and
  // unknown letters are skipped. Both semicolons are required; later ones belong to the text,
  // whose leading spaces stay.
  const struct {
    std::string_view line;
    bool parsed = false;
    std::uint16_t size = 0;
    Align align = Align::left;
    bool bold = false;
    std::string_view text = {};
  } cases[] = {
      {"\x1D" "T:120;bc;Total", true, 120, Align::centre, true, "Total"},
      {"\x1D" "T: 25 ;r;x", true, 30, Align::right, false, "x"},
      {"\x1D" "T:9000;;x", true, 500, Align::left, false, "x"},
      {"\x1D" "T:+100;;", true, 100, Align::left, false, ""},
      {"\x1D" "T:100;;a;b", true, 100, Align::left, false, "a;b"},
      {"\x1D" "T:100;rc;x", true, 100, Align::centre, false, "x"},
      {"\x1D" "T:100;cr;x", true, 100, Align::centre, false, "x"},
      {"\x1D" "T:100;B;x", true, 100, Align::left, false, "x"},
      {"\x1D" "T:100;xbz; lead", true, 100, Align::left, true, " lead"},
      {"\x1D" "T:65535;;x", true, 500, Align::left, false, "x"},
      {"\x1D" "T:70000;;x", false},
      {"\x1D" "T:100;b", false},
      {"\x1D" "T:;;x", false},
      {"\x1D" "T:+;;x", false},
      {"\x1D" "T:-5;;x", false},
      {"\x1D" "T:1 0;;x", false},
      {"\x1D" "T", false},
      {"T:100;;x", false},
  };
  for (const auto& c : cases) {
    const auto styled = parse_styled_line(c.line);
    ASSERT_EQ(styled.has_value(), c.parsed) << c.line;
    // A refused line has no fields to compare, and reading them would be undefined.
    if (!styled) continue;
    EXPECT_EQ(styled->size, c.size) << c.line;
    EXPECT_EQ(styled->align, c.align) << c.line;
    EXPECT_EQ(styled->bold, c.bold) << c.line;
    EXPECT_EQ(styled->text, c.text) << c.line;
  }
}

// Reduces a ticket to its kinds, so a case can be written as one list.
std::vector<LineKind> kinds(std::string_view text) {
  std::vector<LineKind> out;
  for (const auto& line : read_ticket(text).lines) out.push_back(line.kind);
  return out;
}

TEST(LineKinds, PlainModeTitlesAndMarkers) {
  using K = LineKind;
  EXPECT_EQ(kinds("Name\nAddress\nItem"), (std::vector{K::title, K::title, K::plain}));
  // Titles go by position, the first two lines. A marker overrules the title but still uses up its
  // place, so the third line is plain, not a late title.
  EXPECT_EQ(kinds("\x1D" "B:Name\nAddress\nItem"), (std::vector{K::bold, K::title, K::plain}));
  // A header that does not parse is line 0, so only line 1 is a title.
  EXPECT_EQ(kinds("\x1D" "D:x\nA\nB"), (std::vector{K::header, K::title, K::plain}));
  EXPECT_EQ(kinds("\x1D" "I:a\n\x1D" "F:b\n\x1D" "QR:c\nd"),
            (std::vector{K::large, K::fit, K::qr, K::plain}));
  // A QR marker needs its colon.
  EXPECT_EQ(kinds("a\nb\n\x1D" "QR\n\x1D" "QR:"), (std::vector{K::title, K::title, K::plain, K::qr}));
}

TEST(LineKinds, DesignedModeReadsEveryOtherLineAsStyled) {
  // The second header line must not change anything: columns stays 32, not 40.
  const Ticket t = read_ticket("\x1D" "D:32\n\x1D" "B:x\nplain\n\x1D" "D:40\n\x1D" "QR:abc\n\x1D" "T:200;c;Hi");
  ASSERT_TRUE(t.designed);
  EXPECT_EQ(t.columns, 32u);
  ASSERT_EQ(t.lines.size(), 6u);
  EXPECT_EQ(t.lines[1].kind, LineKind::styled);
  EXPECT_FALSE(t.lines[1].styled);  // printed whole, markers included
  // line holds the full text with its marker, while body, checked for the QR line below, starts
  // after the marker.
  EXPECT_EQ(t.lines[1].line, "\x1D" "B:x");
  EXPECT_FALSE(t.lines[2].styled);
  EXPECT_EQ(t.lines[3].kind, LineKind::header);  // never printed, mode unchanged
  EXPECT_EQ(t.lines[4].kind, LineKind::qr);
  EXPECT_EQ(t.lines[4].body, "abc");
  ASSERT_TRUE(t.lines[5].styled);
  EXPECT_EQ(t.lines[5].styled->size, 200);
}

TEST(LineColumns, CountsCharactersAfterTheMarker) {
  // Letters of a large line count for more than one column: 10 give 12 and 11 give 14. A fit line
  // counts its outer spaces here, although printing trims them. The T: marker is not taken off, so
  // that case counts all 11 characters, control byte included. The last text is 9 bytes but 6
  // characters.
  const struct {
    std::string_view line;
    std::int64_t columns;
  } cases[] = {
      {"\x1D" "B:abc", 3},
      {"\x1D" "I:0123456789", 12},
      {"\x1D" "I:01234567890", 14},
      {"\x1D" "F:  ab  ", 6},
      {"\x1D" "T:100;;abc", 11},
      {"caf\xC3\xA9 \xE2\x82\xB9", 6},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(line_columns(c.line), c.columns) << c.line;
}

}  // namespace
}  // namespace vendaro::print_helper
