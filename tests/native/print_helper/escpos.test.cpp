/*
 * Pins the byte streams that build_escpos makes from ticket text, and how print_escpos passes such
 * a stream to the raw backend. Expected streams are put together from shared pieces: kInit opens
 * each one, kEnd closes it, and kStyledTail puts the styles back after a designed line. Comparing
 * whole strings means that a missing reset or a changed order of commands fails, not only wrong
 * text. The last tests cover the sentence for each outcome of a raw job and the single hand-over
 * of the finished stream.
 */
#include <gtest/gtest.h>

#include "platform/printers.h"
#include "print_helper/escpos.h"

namespace vendaro::print_helper {
namespace {

// Takes ints because values above 0x7F would be narrowing errors in a braced list of signed chars.
// The length comes from the list, so zero bytes inside a command are kept, where a C string would
// end at the first one.
std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

const std::string kInit = bytes({0x1B, 0x40});
// Four line feeds push the last text clear of the cutter before the cut command, whose final 0x00
// is a parameter and must be sent.
const std::string kEnd = bytes({0x0A, 0x0A, 0x0A, 0x0A, 0x1D, 0x56, 0x42, 0x00});
// The line feed comes first so that the line is printed while its own styles still hold. Then
// size, font, bold and alignment go back to normal, so nothing leaks into the next line.
const std::string kStyledTail =
    bytes({0x0A, 0x1D, 0x21, 0x00, 0x1B, 0x4D, 0x00, 0x1B, 0x45, 0x00, 0x1B, 0x61, 0x00});

TEST(Escpos, HeaderOnlyTicketIsTenBytes) {
  // The literals are split after \x1D because a hex escape takes in every hex digit that follows,
  // and D, B and F are hex digits. The header prints nothing, leaving 2 bytes of kInit and 8 of
  // kEnd.
  EXPECT_EQ(build_escpos("\x1D" "D:32"), bytes({0x1B, 0x40, 0x0A, 0x0A, 0x0A, 0x0A, 0x1D, 0x56, 0x42, 0x00}));
}

TEST(Escpos, PlainSingleLineIsATitle) {
  // In the size byte the high half is the width and the low half the height, each less one, so
  // 0x11 is double both ways.
  EXPECT_EQ(build_escpos("Hello"), kInit + bytes({0x1B, 0x45, 0x01, 0x1D, 0x21, 0x11}) + "Hello" +
                                       bytes({0x0A, 0x1B, 0x45, 0x00, 0x1D, 0x21, 0x00}) + kEnd);
}

TEST(Escpos, DesignedTicketWithQrCode) {
  const std::string qr = escpos_qr_block("abc");
  // 3 bytes to centre, 9 + 8 + 8 of settings, 8 + 3 to store the data, 8 to print and 4 to finish
  // make 51. Without the data that is 48.
  ASSERT_EQ(qr.size(), 51u);
  EXPECT_EQ(qr, bytes({0x1B, 0x61, 0x01,                                            //
                       0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00,        //
                       0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x06,              //
                       0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, 0x31,              //
                       0x1D, 0x28, 0x6B, 0x06, 0x00, 0x31, 0x50, 0x30, 0x61, 0x62, 0x63,
                       0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30,  //
                       0x0A, 0x1B, 0x61, 0x00}));
  EXPECT_EQ(build_escpos("\x1D" "D:32\n\x1D" "T:200;bc;CAFE\n\x1D" "QR:abc"),
            kInit + bytes({0x1B, 0x61, 0x01, 0x1B, 0x45, 0x01, 0x1D, 0x21, 0x11}) + "CAFE" +
                kStyledTail + qr + kEnd);
}

TEST(Escpos, StyledSizeSteps) {
  // Each pair holds the two ends of one band, so moving a limit by one fails a case. Sizes from 90
  // to 139 send no size command and rely on the reset after the line before.
  const struct {
    int size;
    std::string command;
  } cases[] = {
      {30, bytes({0x1B, 0x4D, 0x01})},  {89, bytes({0x1B, 0x4D, 0x01})},
      {90, ""},                          {139, ""},
      {140, bytes({0x1D, 0x21, 0x11})}, {239, bytes({0x1D, 0x21, 0x11})},
      {240, bytes({0x1D, 0x21, 0x22})}, {339, bytes({0x1D, 0x21, 0x22})},
      {340, bytes({0x1D, 0x21, 0x33})}, {500, bytes({0x1D, 0x21, 0x33})},
  };
  for (const auto& c : cases) {
    const std::string text = "\x1D" "D:32\n\x1D" "T:" + std::to_string(c.size) + ";r;x";
    EXPECT_EQ(build_escpos(text),
              kInit + bytes({0x1B, 0x61, 0x02, 0x1B, 0x45, 0x00}) + c.command + "x" + kStyledTail + kEnd)
        << c.size;
  }
}

TEST(Escpos, DesignedLineWithoutMarkerAndRefusedStyledLinePrintWhole) {
  // Once a header has parsed, B: is no longer a marker. The line prints with its control byte,
  // left-aligned and not bold.
  EXPECT_EQ(build_escpos("\x1D" "D:32\nplain\n\x1D" "B:x"),
            kInit + bytes({0x1B, 0x61, 0x00, 0x1B, 0x45, 0x00}) + "plain" + kStyledTail +
                bytes({0x1B, 0x61, 0x00, 0x1B, 0x45, 0x00}) + "\x1D" "B:x" + kStyledTail + kEnd);
}

TEST(Escpos, PlainModeLineKinds) {
  const std::string bold_on = bytes({0x1B, 0x45, 0x01});
  const std::string bold_off = bytes({0x0A, 0x1B, 0x45, 0x00});
  // Two title lines first, so the rest are plain-mode kinds.
  const std::string titles = "\x1D" "D:x\n\x1D" "B:t\n";
  // Only "t" appears: the header that does not parse is dropped, and the B: marker overrules the
  // title style, so no size command is sent.
  const std::string prefix = kInit + bold_on + "t" + bold_off;
  EXPECT_EQ(build_escpos(titles + "\x1D" "B: b \n\x1D" "I: l "),
            prefix + bold_on + " b " + bold_off + bold_on + " l " + bold_off + kEnd);
  EXPECT_EQ(build_escpos(titles + "  plain  "), prefix + "  plain  \n" + kEnd);

  // Builds the stream expected for a fit line, where only the text and the size byte differ
  // between cases.
  const auto fit = [&](std::string_view text, int size) {
    return kInit + bold_on + "t" + bold_off +
           bytes({0x1B, 0x61, 0x01, 0x1B, 0x45, 0x01, 0x1D, 0x21, size}) + std::string(text) +
           bytes({0x0A, 0x1D, 0x21, 0x00, 0x1B, 0x45, 0x00, 0x1B, 0x61, 0x00}) + kEnd;
  };
  // Spaces around the text are cut before counting. 16 characters at double width fill 32 normal
  // columns, so 16 is the last count to get 0x11 and 17 falls back to 0x00.
  EXPECT_EQ(build_escpos(titles + "\x1D" "F:  0123456789abcdef  "), fit("0123456789abcdef", 0x11));
  EXPECT_EQ(build_escpos(titles + "\x1D" "F:0123456789abcdefg"), fit("0123456789abcdefg", 0x00));
  EXPECT_EQ(build_escpos(titles + "\x1D" "F:   "), fit("", 0x11));
  // Characters, not bytes: 16 two-byte letters still get double size.
  std::string wide;
  for (int i = 0; i < 16; ++i) wide += "\xC3\xA9";
  EXPECT_EQ(build_escpos(titles + "\x1D" "F:" + wide), fit(wide, 0x11));
}

TEST(Escpos, TextBytesPassThroughUnchanged) {
  const std::string text = "a\nb\n\xE0\xA4\xA8\x1B\x07 \xE2\x82\xB9";
  const std::string out = build_escpos(text);
  // The third line is body text, past the two titles, so it ends in a bare line feed. Its escape
  // and bell bytes go through with the multi-byte letters.
  EXPECT_NE(out.find("\xE0\xA4\xA8\x1B\x07 \xE2\x82\xB9\n"), std::string::npos);
}

TEST(Escpos, QrDataTooLongForTheStoreCommandIsLeftOut) {
  // The store command has a 16-bit length that also counts 3 bytes of its own: 65532 + 3 = 65535,
  // or FF FF. One more byte could not be expressed.
  const std::string fits(65532, 'a');
  const std::string block = escpos_qr_block(fits);
  EXPECT_EQ(block.size(), 48u + 65532u);
  // The store command starts at offset 28, after 3 + 9 + 8 + 8 bytes.
  EXPECT_EQ(block.substr(28, 5), bytes({0x1D, 0x28, 0x6B, 0xFF, 0xFF}));
  // The whole block is dropped, alignment included, and the ticket still prints.
  EXPECT_EQ(build_escpos("\x1D" "D:1\n\x1D" "QR:" + std::string(65533, 'a')), kInit + kEnd);
}

TEST(Escpos, RawJobSentences) {
  using Stage = platform::RawJobResult::Stage;
  const std::string system = platform::kPrintErrorSystem;
  const struct {
    Stage stage;
    long error;
    std::optional<std::string> sentence;
  } cases[] = {
      {Stage::done, 0, std::nullopt},
      {Stage::open_denied, 1025, "No permission to print to \"Bar\"."},
      {Stage::open_not_found, 1030,
       "Printer \"Bar\" was not found on this PC. Check the name in Kitchen setup."},
      {Stage::open_failed, 1282, "Cannot open printer \"Bar\" (" + system + " error 1282)."},
      {Stage::start_refused, 1281, "The printer \"Bar\" refused the job (" + system + " error 1281)."},
      {Stage::send_failed, 1280, "Could not send the ticket to \"Bar\" (" + system + " error 1280)."},
  };
  // The system error number shows only in the general failures; a denied or unknown printer has a
  // sentence without it.
  for (const auto& c : cases) EXPECT_EQ(raw_job_sentence("Bar", {c.stage, c.error}), c.sentence);
}

TEST(Escpos, PrintSendsTheWholeStreamAsOneJob) {
  std::vector<std::tuple<std::string, std::string, std::string>> jobs;
  PrintBackends backends;
  backends.send_raw = [&](const std::string& p, const std::string& d, std::string_view b) {
    jobs.emplace_back(p, d, std::string(b));
    // A default result counts as a job that went through, which is why print_escpos gives no
    // sentence below.
    return platform::RawJobResult{};
  };
  EXPECT_EQ(print_escpos(backends, "Bar", "Bill 7", "Hello"), std::nullopt);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0], std::make_tuple(std::string("Bar"), std::string("Bill 7"), build_escpos("Hello")));
}

}  // namespace
}  // namespace vendaro::print_helper
