/*
 * Prints tickets through print_page onto a recording device and checks the fonts, positions, fills
 * and pages it recorded. Most tests use 600 dots per inch, where points turn into device units by
 * integer division, so the expected numbers carry its rounding. page_metrics is tested first,
 * because every later position builds on its margins, column width and line advance. The y
 * positions are running sums: each line starts where the advances of the lines before it end.
 * Failing devices and unusual QR data come last.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "print_helper/page_renderer.h"
#include "recording_device.h"

namespace vendaro::print_helper {
namespace {

using platform::FontRequest;
using test::device_at;
using test::recording_backends;

// 20 characters are too many for the smallest QR code of 21 modules a side, so this one has 25.
const std::string kQr25 = "hello world 12345678";

// Prints to the recording and returns the error sentence, or nothing on success.
std::optional<std::string> page(const std::shared_ptr<test::Recording>& r, std::string_view text) {
  return print_page(recording_backends(r), "Office", "Bill 7", text);
}

TEST(PageMetrics, At600Dpi) {
  // The values are the two resolutions, then page width and height. Half an inch of margin is 300
  // units. The column holds 32 characters of 11 points at 55 % of their height: 32 * 11 * 600 * 55
  // / 7200 = 1613.
  const PageMetrics m = page_metrics({600, 600, 4960, 7016}, read_ticket("x"));
  EXPECT_EQ(m.left, 300);
  EXPECT_EQ(m.top, 300);
  EXPECT_EQ(m.bottom, 7016 - 300);
  EXPECT_EQ(m.column, 1613);
  EXPECT_EQ(m.qr_size, 840);
  EXPECT_EQ(m.qr_gap, 45);
  EXPECT_EQ(m.base, 11);
  // 11 * 600 / -72 is -91.67 and is cut towards zero. The advance is 1.4 times the size: 11 * 600
  // * 14 / 720 = 128.
  EXPECT_EQ(m.font_height(11), -91);
  EXPECT_EQ(m.advance(11), 128);
  EXPECT_EQ(m.font_height(14), -116);
  EXPECT_EQ(m.advance(14), 163);
}

TEST(PageMetrics, BaseFromTheHeaderAndShortPages) {
  const struct {
    std::string_view text;
    int base;
  } cases[] = {{"\x1D" "D:32", 11}, {"\x1D" "D:42", 8}, {"\x1D" "D:0", 352}, {"\x1D" "D:1", 352}, {"\x1D" "D:x", 11}};
  // The base is 352 divided by the columns, rounded down: 352 / 42 = 8. Zero columns are taken as
  // one, which avoids a division by zero, and a header that does not parse gives the 11 of 32
  // columns.
  for (const auto& c : cases) EXPECT_EQ(page_metrics({600, 600, 4960, 7016}, read_ticket(c.text)).base, c.base);
  // A page no taller than four inches is taken as four inches.
  EXPECT_EQ(page_metrics({600, 600, 4960, 2000}, read_ticket("x")).bottom, 2400 - 300);
}

TEST(PageRenderer, PlainTicketAt600Dpi) {
  auto r = device_at(600, 600, 4960, 7016);
  ASSERT_EQ(page(r, "  Cafe\nRoad 1\nplain\n\x1D" "B:bold\n\x1D" "I:large\n\x1D" "QR:" + kQr25 + "\nend"),
            std::nullopt);
  ASSERT_EQ(r->created.size(), 4u);
  // The fonts for title, body, bold and large text are made once and shared by the lines. Their
  // sizes are 14, 11, 11 and 13 points.
  EXPECT_EQ(r->created[0], (FontRequest{-116, 0, 700}));
  EXPECT_EQ(r->created[1], (FontRequest{-91, 0, 400}));
  EXPECT_EQ(r->created[2], (FontRequest{-91, 0, 700}));
  EXPECT_EQ(r->created[3], (FontRequest{-108, 0, 700}));

  ASSERT_EQ(r->texts.size(), 6u);
  // Titles keep their spaces and start at the margin.
  EXPECT_EQ(r->texts[0].text, "  Cafe");
  EXPECT_EQ(r->texts[0].font, (FontRequest{-116, 0, 700}));
  EXPECT_EQ(r->texts[0].y, 300);
  // Each title advances by 163, so the lines start at 300, 463 and 626.
  EXPECT_EQ(r->texts[1].y, 463);
  EXPECT_EQ(r->texts[2].y, 626);
  EXPECT_EQ(r->texts[2].font, (FontRequest{-91, 0, 400}));
  EXPECT_EQ(r->texts[3].text, "bold");
  EXPECT_EQ(r->texts[3].font, (FontRequest{-91, 0, 700}));
  EXPECT_EQ(r->texts[4].y, 626 + 128 + 128);
  EXPECT_EQ(r->texts[4].font, (FontRequest{-108, 0, 700}));
  for (const auto& t : r->texts) EXPECT_EQ(t.x, 300);

  // 25 modules of 840 / 25 = 33 units: 825 wide, centred in the column.
  const int qr_y = 882 + 13 * 600 * 14 / 720;
  int left = INT32_MAX, right = 0, top = INT32_MAX;
  // Takes the outer edges of all fills, so the test does not depend on how modules are grouped
  // into rectangles. The corner patterns of a QR code reach its left, right and top edges, so this
  // is the full size.
  for (const auto& f : r->fills) {
    left = std::min(left, f.left), right = std::max(right, f.right), top = std::min(top, f.top);
  }
  EXPECT_EQ(left, 300 + (1613 - 825) / 2);
  EXPECT_EQ(right - left, 825);
  EXPECT_EQ(top, qr_y + 45);
  EXPECT_EQ(r->texts[5].y, qr_y + 45 + 825 + 45);
  EXPECT_TRUE(r->live.empty());
}

TEST(PageRenderer, FitLinePointSizes) {
  const struct {
    int chars;
    int pt;
  } cases[] = {{1, 22}, {16, 22}, {17, 20}, {20, 17}, {29, 12}, {30, 11}, {60, 11}};
  // The size is 352 divided by the characters, held between 11 and 22 points: 352 / 17 gives 20,
  // one character gets 22 and 60 characters get 11.
  for (const auto& c : cases) {
    auto r = device_at(600, 600, 4960, 7016);
    ASSERT_EQ(page(r, "a\nb\n\x1D" "F:  " + std::string(c.chars, 'x') + "  "), std::nullopt);
    ASSERT_EQ(r->texts.size(), 3u);
    const auto& fit = r->texts[2];
    EXPECT_EQ(fit.text, std::string(c.chars, 'x'));
    EXPECT_EQ(fit.font, (FontRequest{c.pt * 600 / -72, 0, 700})) << c.chars;
    // 16 characters at 22 points are 183 * 55 / 100 = 100 units each, so 1600 of 1613 are used and
    // the line starts at 306. For 60 characters the width is 3000; the spare room is then taken as
    // zero and the line starts at the margin.
    const int tw = c.chars * (-(c.pt * 600 / -72) * 55 / 100);
    EXPECT_EQ(fit.x, 300 + std::max(1613 - tw, 0) / 2) << c.chars;
  }
}

TEST(PageRenderer, StyledLinesUsePointsFromTheBase) {
  auto r = device_at(600, 600, 4960, 7016);
  // 42 columns make the base 8 points, and each line's size is a percentage of that.
  ASSERT_EQ(page(r, "\x1D" "D:42\n\x1D" "T:30;;tiny\n\x1D" "T:200;br;R\n\x1D" "T:100;c;mid\nwhole"), std::nullopt);
  ASSERT_EQ(r->texts.size(), 4u);
  // 30 * 8 / 100 = 2 points, taken as 4.
  EXPECT_EQ(r->texts[0].font, (FontRequest{4 * 600 / -72, 0, 400}));
  EXPECT_EQ(r->texts[1].y, 300 + 4 * 600 * 14 / 720);
  // 200 * 8 / 100 = 16 points, right-aligned in the column.
  EXPECT_EQ(r->texts[1].font, (FontRequest{-133, 0, 700}));
  // 73 is the width of one character at this height: 133 * 55 / 100, rounded down. At 66 it is 36,
  // used for "mid" below.
  EXPECT_EQ(r->texts[1].x, 300 + 1613 - 73);
  EXPECT_EQ(r->texts[2].x, 300 + (1613 - 3 * 36) / 2);
  // A line that is not a styled line prints whole at size 100, left.
  EXPECT_EQ(r->texts[3].text, "whole");
  EXPECT_EQ(r->texts[3].font, (FontRequest{-66, 0, 400}));
  EXPECT_EQ(r->texts[3].x, 300);
}

TEST(PageRenderer, PageBreaksKeepTheTopMargin) {
  // bottom = 2400 - 300 = 2100: from y0 300, 14 body lines of 128 fit.
  auto r = device_at(600, 600, 4960, 1000);
  // The two marker lines use up the title places, so every printed line has the body advance of
  // 128. The first prints nothing and the second prints "x".
  std::string text = "\x1D" "D:x\n\x1D" "B:x\n";
  for (int i = 0; i < 20; ++i) text += "line\n";
  ASSERT_EQ(page(r, text), std::nullopt);
  ASSERT_EQ(r->texts.size(), 21u);
  // The 14th line ends at 300 + 14 * 128 = 2092, still above 2100. A 15th would end at 2220, so it
  // opens page two at the top margin.
  EXPECT_EQ(r->texts[13].page, 1);
  EXPECT_EQ(r->texts[13].y, 300 + 13 * 128);
  EXPECT_EQ(r->texts[14].page, 2);
  EXPECT_EQ(r->texts[14].y, 300);
  EXPECT_EQ(r->pages_ended, 2);
}

TEST(PageRenderer, HeaderOnlyTicketAndFailures) {
  auto r = device_at(600, 600, 4960, 7016);
  // A ticket with nothing to draw still starts and ends one page.
  ASSERT_EQ(page(r, "\x1D" "D:32\n"), std::nullopt);
  EXPECT_EQ(r->pages_started, 1);
  EXPECT_EQ(r->pages_ended, 1);
  EXPECT_TRUE(r->texts.empty());

  EXPECT_EQ(print_page(recording_backends(nullptr), "Office", "d", "x"),
            "Printer \"Office\" was not found on this PC. Check the bill printer settings.");
  auto refused = device_at(600, 600, 4960, 7016);
  // Zero is how the device reports failure, for the start of the document here and for its end
  // below. Both paths must leave live empty, just like a job that succeeds.
  refused->start_doc_result = 0;
  EXPECT_EQ(page(refused, "x"), "The printer \"Office\" refused the job.");
  EXPECT_TRUE(refused->live.empty());
  auto unfinished = device_at(600, 600, 4960, 7016);
  unfinished->end_doc_result = 0;
  EXPECT_EQ(page(unfinished, "x"), "The printer \"Office\" did not finish the job.");
  EXPECT_TRUE(unfinished->live.empty());
  EXPECT_TRUE(unfinished->device_closed);
}

TEST(PageRenderer, QrWithEmptyDataAndControlCharacters) {
  auto r = device_at(600, 600, 4960, 7016);
  // The bell and escape characters vanish, while the tab becomes a space. Empty QR data still
  // draws the smallest code, 21 modules of 40 units each.
  ASSERT_EQ(page(r, "a\x07\tb\r\n\x1D" "QR:\nc\x1B"), std::nullopt);
  ASSERT_FALSE(r->fills.empty());
  int left = r->fills[0].left, right = r->fills[0].right;
  for (const auto& f : r->fills) left = std::min(left, f.left), right = std::max(right, f.right);
  EXPECT_EQ(right - left, 21 * (840 / 21));
  ASSERT_EQ(r->texts.size(), 2u);
  EXPECT_EQ(r->texts[0].text, "a b");
  EXPECT_EQ(r->texts[1].text, "c");
  EXPECT_EQ(r->texts[1].y, 300 + 163 + 45 + 840 + 45);
}

TEST(PageRenderer, QrDataTooLongPrintsNothing) {
  auto r = device_at(600, 600, 4960, 7016);
  // 3000 bytes are more than the largest QR code can hold. The line then takes no height, not even
  // its gaps, so "b" follows directly below the title.
  ASSERT_EQ(page(r, "a\n\x1D" "QR:" + std::string(3000, 'a') + "\nb"), std::nullopt);
  EXPECT_TRUE(r->fills.empty());
  EXPECT_EQ(r->texts[1].y, 300 + 163);
}

}  // namespace
}  // namespace vendaro::print_helper
