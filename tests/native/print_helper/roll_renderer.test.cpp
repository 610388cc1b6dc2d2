/*
 * Prints small tickets through print_roll on the recording device and checks fonts, positions and
 * pages against numbers worked out by hand. The first tests look at sizes alone: roll_columns
 * finds the number of characters across, and roll_metrics turns it into dots. The rest send whole
 * tickets, in which a line may start with the GS byte and a marker such as "B:" or "QR:". Unless a
 * test is about page breaks, the page is too long to fill, so y is the sum of the advances so far.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "print_helper/qr_symbol.h"
#include "print_helper/roll_renderer.h"
#include "recording_device.h"

namespace vendaro::print_helper {
namespace {

using platform::FontRequest;
using test::device_at;
using test::recording_backends;

const std::string kLine32(32, 'x');
// 20 bytes encode as a symbol of 25 modules at level M.
const std::string kQr25 = "hello world 12345678";

// Nothing comes back on success, otherwise the sentence that tells what failed.
std::optional<std::string> roll(const std::shared_ptr<test::Recording>& r, std::string_view text) {
  return print_roll(recording_backends(r), "Bar", "Bill 7", text);
}

TEST(RollMetrics, ReceiptPrinterAt203Dpi) {
  // A cell is 576 / 32 = 18 dots wide and a letter 18 * 100 / 55 = 32 high. The advances fit 115 %
  // of the height, rounded down: 36 for 32 and 43 for 38.
  const RollMetrics m = roll_metrics({203, 203, 576, 100000}, 32);
  EXPECT_EQ(m.cell, 18);
  EXPECT_EQ(m.regular_height, 32);
  EXPECT_EQ(m.regular_advance, 36);
  EXPECT_EQ(m.large_cell, 21);
  EXPECT_EQ(m.large_height, 38);
  EXPECT_EQ(m.large_advance, 43);
  EXPECT_EQ(m.title_cap, 27);
  EXPECT_EQ(m.fit_cap, 36);
  EXPECT_EQ(m.qr_size, 316);
  EXPECT_EQ(m.qr_gap, 18);
}

TEST(RollMetrics, SmallValuesAreRaised) {
  // Below 73 dpi counts as 72; the width is at least one inch, a page four.
  const RollMetrics m = roll_metrics({50, 0, 10, 10}, 32);
  EXPECT_EQ(m.dpi_x, 72);
  EXPECT_EQ(m.dpi_y, 72);
  EXPECT_EQ(m.width, 72);
  EXPECT_EQ(m.page_height, 288);
  EXPECT_EQ(m.cell, 2);
}

// Without a header the longest line counts, with 24 as the least. The F: line does not widen the
// roll, as it is fitted by itself. An I: line counts for more because its cells are wider: 30 * 6
// / 5 = 36. The unparsed header has GS, "D:" and 40 letters, 43 characters in all.
TEST(RollColumns, MeasuredOrFromTheHeader) {
  EXPECT_EQ(roll_columns(read_ticket(kLine32 + "\nab")), 32);
  EXPECT_EQ(roll_columns(read_ticket("0123456789")), 24);
  EXPECT_EQ(roll_columns(read_ticket("\x1D" "F:" + std::string(50, 'x') + "\n\x1D" "QR:" + kLine32)), 32);
  EXPECT_EQ(roll_columns(read_ticket("\x1D" "I:" + std::string(30, 'x'))), 36);
  // A header that does not parse is measured like any other line.
  EXPECT_EQ(roll_columns(read_ticket("\x1D" "D:" + std::string(40, 'x'))), 43);
  // A header that parses wins over the 60 characters below it.
  EXPECT_EQ(roll_columns(read_ticket("\x1D" "D:42\n" + std::string(60, 'x'))), 42);
  // Raised to 1, because the width is divided by the columns.
  EXPECT_EQ(roll_columns(read_ticket("\x1D" "D:0")), 1);
}

TEST(RollRenderer, WorkedExampleFontsAndAdvances) {
  auto r = device_at(203, 203, 576, 100000);
  // "D:no" holds no number, so the 32 letters set the columns. It is still not drawn, and "bold"
  // starts at y 0.
  const std::string text = "\x1D" "D:no\n\x1D" "B:bold\n" + kLine32 + "\n\x1D" "I:large\nplain\n\x1D" "QR:" + kQr25 + "\nend";
  ASSERT_EQ(roll(r, text), std::nullopt);

  ASSERT_GE(r->created.size(), 3u);
  EXPECT_EQ(r->created[0], (FontRequest{-32, 18, 400}));
  EXPECT_EQ(r->created[1], (FontRequest{-32, 18, 700}));
  EXPECT_EQ(r->created[2], (FontRequest{-38, 21, 700}));

  ASSERT_EQ(r->texts.size(), 5u);
  EXPECT_EQ(r->texts[0].text, "bold");  // index 1 with a marker: not a title
  EXPECT_EQ(r->texts[0].font, (FontRequest{-32, 18, 700}));
  EXPECT_EQ(r->texts[0].y, 0);
  EXPECT_EQ(r->texts[1].y, 36);
  EXPECT_EQ(r->texts[1].font, (FontRequest{-32, 18, 400}));
  EXPECT_EQ(r->texts[2].y, 72);
  EXPECT_EQ(r->texts[2].font, (FontRequest{-38, 21, 700}));
  // 72 plus the large advance of 43. The plain line then ends at 151, where the QR part begins.
  EXPECT_EQ(r->texts[3].y, 115);
  for (const auto& t : r->texts) EXPECT_EQ(t.x, 0);

  // QR: gap 18 above, 25 modules of 12 units, 300 wide at x 138, gap below.
  ASSERT_EQ(encode_qr(kQr25)->size, 25);
  ASSERT_FALSE(r->fills.empty());
  // The outer edges can be taken from the filled modules because three corners of a QR symbol hold
  // finder patterns, which are dark up to the edge.
  int left = INT32_MAX, right = 0, top = INT32_MAX, bottom = 0;
  for (const auto& f : r->fills) {
    EXPECT_EQ(f.right - f.left, 12);
    EXPECT_EQ(f.bottom - f.top, 12);
    left = std::min(left, f.left), right = std::max(right, f.right);
    top = std::min(top, f.top), bottom = std::max(bottom, f.bottom);
  }
  EXPECT_EQ(left, 138);
  EXPECT_EQ(right, 438);
  EXPECT_EQ(top, 151 + 18);
  EXPECT_EQ(bottom, 151 + 18 + 300);
  EXPECT_EQ(r->texts[4].y, 151 + 18 + 300 + 18);

  EXPECT_EQ(r->document, "Bill 7");
  EXPECT_EQ(r->opened, std::vector<std::string>{"Bar"});
  EXPECT_EQ(r->pages_started, 1);
  EXPECT_EQ(r->pages_ended, 1);
  EXPECT_TRUE(r->doc_ended);
  EXPECT_TRUE(r->live.empty()) << "every font is deleted";
  EXPECT_TRUE(r->device_closed);
}

TEST(RollRenderer, TitlesAndFitLinesAreTrimmedCentredAndCapped) {
  auto r = device_at(203, 203, 576, 100000);
  // With no header, the unmarked lines at index 0 and 1 are titles.
  ASSERT_EQ(roll(r, "  Cafe  \n" + std::string(40, 'T') + "\n\x1D" "F: TOTAL \n\x1D" "F:"), std::nullopt);
  ASSERT_EQ(r->texts.size(), 4u);
  // n = 40 here, so cw = 14: the 40-character title uses 576 / 40 = 14.
  // Cafe: min(576 / 4, cap 21) = 21, height 21*100/55 = 38, advance 43.
  EXPECT_EQ(r->texts[0].text, "Cafe");
  EXPECT_EQ(r->texts[0].font, (FontRequest{-38, 21, 700}));
  EXPECT_EQ(r->texts[0].x, (576 - 4 * 21) / 2);
  EXPECT_EQ(r->texts[1].font, (FontRequest{-25, 14, 700}));
  EXPECT_EQ(r->texts[1].x, 8);  // 576 - 560, halved
  EXPECT_EQ(r->texts[1].y, 43);
  // Fit cap is 2 * cw = 28.
  EXPECT_EQ(r->texts[2].text, "TOTAL");
  EXPECT_EQ(r->texts[2].font, (FontRequest{-50, 28, 700}));
  EXPECT_EQ(r->texts[2].x, (576 - 5 * 28) / 2);
  // An empty F: line has no length to divide the width by, yet it prints as empty text without an
  // error.
  EXPECT_EQ(r->texts[3].text, "");
  EXPECT_TRUE(r->live.empty());
}

TEST(RollRenderer, TitleCapAt32Columns) {
  auto r = device_at(203, 203, 576, 100000);
  // The B: line sets 32 columns. 576 / 4 = 144 and 576 / 5 = 115 are over the caps of 27 and 36,
  // so the caps decide.
  ASSERT_EQ(roll(r, "Cafe\n\x1D" "B:" + kLine32 + "\n\x1D" "F:TOTAL"), std::nullopt);
  EXPECT_EQ(r->texts[0].font.width, 27);
  EXPECT_EQ(r->texts[2].font.width, 36);
}

TEST(RollRenderer, StyledLinesScaleTheCellAndAlign) {
  auto r = device_at(203, 203, 576, 100000);
  // A styled line is percent, flags and text: b is bold, c centres and r aligns right. The last
  // one has no second semicolon and is refused.
  ASSERT_EQ(roll(r, "\x1D" "D:32\n\x1D" "T:200;bc;CAFE\n\x1D" "T:50;r;ab\nplain\n\x1D" "T:100;b"), std::nullopt);
  ASSERT_EQ(r->texts.size(), 4u);
  // c = 200 * 18 / 100 = 36; height 65; advance 74.
  EXPECT_EQ(r->texts[0].font, (FontRequest{-65, 36, 700}));
  EXPECT_EQ(r->texts[0].x, (576 - 4 * 36) / 2);
  // 50 * 18 / 100 = 9 and 9 * 100 / 55 = 16, so two letters take the last 18 dots.
  EXPECT_EQ(r->texts[1].font, (FontRequest{-16, 9, 400}));
  EXPECT_EQ(r->texts[1].x, 576 - 18);
  EXPECT_EQ(r->texts[1].y, 74);
  EXPECT_EQ(r->texts[2].text, "plain");
  EXPECT_EQ(r->texts[2].font, (FontRequest{-32, 18, 400}));
  // A refused line prints whole; its marker's GS, a control character, draws nothing.
  EXPECT_EQ(r->texts[3].text, "T:100;b");
  EXPECT_EQ(r->texts[3].x, 0);
}

TEST(RollRenderer, HeaderZeroUsesTheWholeWidthAsOneCell) {
  auto r = device_at(203, 203, 576, 100000);
  ASSERT_EQ(roll(r, "\x1D" "D:0\n\x1D" "T:100;;x"), std::nullopt);
  // One column makes the cell 576 wide, and 576 * 100 / 55 = 1047.
  EXPECT_EQ(r->created[0], (FontRequest{-1047, 576, 400}));
}

TEST(RollRenderer, HeaderOnlyTicketPrintsOneEmptyPage) {
  auto r = device_at(203, 203, 576, 100000);
  ASSERT_EQ(roll(r, "\x1D" "D:32"), std::nullopt);
  EXPECT_EQ(r->pages_started, 1);
  EXPECT_EQ(r->pages_ended, 1);
  EXPECT_TRUE(r->texts.empty());
  EXPECT_TRUE(r->doc_ended);
}

TEST(RollRenderer, LinesBreakToANewPage) {
  // H = max(500, 4 * 203) = 812; lines of 36: 22 fit, the 23rd starts page 2.
  auto r = device_at(203, 203, 576, 500);
  std::string text = "\x1D" "D:32\n";
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\n";
  ASSERT_EQ(roll(r, text), std::nullopt);
  ASSERT_EQ(r->texts.size(), 30u);
  EXPECT_EQ(r->texts[21].page, 1);
  EXPECT_EQ(r->texts[21].y, 21 * 36);
  EXPECT_EQ(r->texts[22].page, 2);
  EXPECT_EQ(r->texts[22].y, 0);
  EXPECT_EQ(r->pages_started, 2);
  EXPECT_EQ(r->pages_ended, 2);
}

TEST(RollRenderer, QrCodeMovesToANewPageWhenGapsAndSymbolDoNotFit) {
  auto r = device_at(203, 203, 576, 500);
  std::string text = "\x1D" "D:32\n";
  for (int i = 0; i < 10; ++i) text += "l\n";  // y = 360; 360 + 36 + 300 = 696 fits
  text += "\x1D" "QR:" + kQr25 + "\n";          // now y = 696
  // 696 + 336 = 1032 is beyond the page height of 812, so the gaps and the symbol move together
  // and start again at the top.
  text += "\x1D" "QR:" + kQr25 + "\nafter";
  ASSERT_EQ(roll(r, text), std::nullopt);
  int first_page_top = INT32_MAX, second_page_top = INT32_MAX;
  for (const auto& f : r->fills) {
    if (f.page == 1) first_page_top = std::min(first_page_top, f.top);
    if (f.page == 2) second_page_top = std::min(second_page_top, f.top);
  }
  EXPECT_EQ(first_page_top, 360 + 18);
  EXPECT_EQ(second_page_top, 18);
  EXPECT_EQ(r->texts.back().page, 2);
  EXPECT_EQ(r->texts.back().y, 336);
}

TEST(RollRenderer, QrDataTooLongPrintsNothingAndKeepsTheLine) {
  auto r = device_at(203, 203, 576, 100000);
  // The largest QR symbol holds 2331 bytes at level M. With none drawn no gap is added either, and
  // "after" follows at 36.
  ASSERT_EQ(roll(r, "\x1D" "D:32\nbefore\n\x1D" "QR:" + std::string(3000, 'a') + "\nafter"), std::nullopt);
  EXPECT_TRUE(r->fills.empty());
  ASSERT_EQ(r->texts.size(), 2u);
  EXPECT_EQ(r->texts[1].y, 36);
}

TEST(RollRenderer, QrWithEmptyDataIsTheSmallestSymbol) {
  ASSERT_TRUE(encode_qr(""));
  EXPECT_EQ(encode_qr("")->size, 21);
  auto r = device_at(203, 203, 576, 100000);
  ASSERT_EQ(roll(r, "\x1D" "D:32\n\x1D" "QR:\nafter"), std::nullopt);
  ASSERT_FALSE(r->fills.empty());
  // Modules of 316 / 21 = 15 units, centred, between gaps of 18.
  int left = r->fills[0].left, right = r->fills[0].right;
  for (const auto& f : r->fills) left = std::min(left, f.left), right = std::max(right, f.right);
  EXPECT_EQ(right - left, 21 * 15);
  EXPECT_EQ(left, (576 - 315) / 2);
  ASSERT_EQ(r->texts.size(), 1u);
  EXPECT_EQ(r->texts[0].y, 18 + 315 + 18);
}

// A driver draws what the font has for each character: control characters
// would come out as tall boxes, so they are drawn as nothing, a tab as one
// space (drivers set no tab stops), and alignment measures what is drawn.
TEST(RollRenderer, ControlCharactersAreNotDrawn) {
  auto r = device_at(203, 203, 576, 100000);
  // The literals are split so that B, C and E are not read as part of the escapes. C2 85 is one
  // control character that takes two bytes in UTF-8.
  ASSERT_EQ(roll(r, "\x1D" "D:32\n\x1D" "T:100;;A\x07" "B\x1B" "C\tD\xC2\x85" "E\x7F\n"
                    "\x1D" "T:100;r;TOTAL\x07\r"),
            std::nullopt);
  ASSERT_EQ(r->texts.size(), 2u);
  EXPECT_EQ(r->texts[0].text, "ABC DE");
  EXPECT_EQ(r->texts[1].text, "TOTAL");
  // Counting the two control characters would give 7 cells and put the text at 450 instead of 486.
  EXPECT_EQ(r->texts[1].x, 576 - 5 * 18);
}

TEST(RollRenderer, FailureSentencesAndCleanUp) {
  EXPECT_EQ(print_roll(recording_backends(nullptr), "Bar", "d", "x"),
            "Printer \"Bar\" was not found on this PC. Check the bill printer settings.");

  auto refused = device_at(203, 203, 576, 100000);
  refused->start_doc_result = 0;
  // A refusal comes before any page, and this early way out must still delete the fonts and close
  // the device.
  EXPECT_EQ(roll(refused, "x"), "The printer \"Bar\" refused the job.");
  EXPECT_EQ(refused->pages_started, 0);
  EXPECT_TRUE(refused->live.empty());
  EXPECT_TRUE(refused->device_closed);

  auto unfinished = device_at(203, 203, 576, 100000);
  // A failure reported only at the end must still turn into a sentence, although the page has been
  // drawn.
  unfinished->end_doc_result = -1;
  EXPECT_EQ(roll(unfinished, "x"), "The printer \"Bar\" did not finish the job.");
  EXPECT_TRUE(unfinished->live.empty());
}

}  // namespace
}  // namespace vendaro::print_helper
