/*
 * Runs whole command lines through run_print_helper and checks the one-line JSON answer, the exit
 * code and what reached the printer. HelperRun stands in for the outside world: it supplies the
 * input text, catches raw jobs in a list and lets the drawing renderers work on a recording
 * device. The input comes through a callback, so a test can tell whether the helper asked for it
 * at all. Refusals are checked in order: the words first, then the input, then the renderer's own
 * failure.
 */
#include <gtest/gtest.h>

#include "print_helper/escpos.h"
#include "print_helper/helper_main.h"
#include "recording_device.h"

namespace vendaro::print_helper {
namespace {

// One printer with no default and no paper values: enough for a list answer, while every paper
// question has to fall back.
class EmptySource final : public platform::PrinterSource {
 public:
  std::string default_printer_name() override { return ""; }
  std::vector<platform::PrinterEntry> enumerate_printers() override { return {{"Bar", "USB001"}}; }
  std::optional<platform::PaperDeviceValues> paper_device_values(const std::string&) override {
    return std::nullopt;
  }
  std::string default_form_name(const std::string&) override { return ""; }
};

// Runs the command line with `input` on standard input and records what
// the renderers were given.
struct HelperRun {
  // Set before the call. A HelperRun keeps its records between calls, so tests that check
  // input_read or count jobs make a new one per case.
  std::string input;
  std::optional<std::string> read_error;
  bool input_read = false;
  // The byte limit the helper passed to the reader. It stays 0 when the input was never asked for.
  std::size_t asked_limit = 0;
  std::vector<std::tuple<std::string, std::string, std::string>> raw_jobs;
  std::shared_ptr<test::Recording> device = test::device_at(203, 203, 576, 100000);

  HelperAnswer operator()(std::vector<std::string> words) {
    EmptySource source;
    PrintBackends backends = test::recording_backends(device);
    // Replaces the raw sender of the recording backends, so escpos jobs land in raw_jobs and the
    // other kinds in device. A test can then see which way a ticket went.
    backends.send_raw = [this](const std::string& p, const std::string& d, std::string_view b) {
      raw_jobs.emplace_back(p, d, std::string(b));
      return platform::RawJobResult{};
    };
    return run_print_helper(words, source, backends, [this](std::size_t limit) {
      input_read = true;
      asked_limit = limit;
      return InputRead{input, read_error};
    });
  }
};

// Puts the sentence in as it is, without JSON escaping, so it serves only sentences free of quotes
// and backslashes.
std::string error_line(std::string_view sentence) {
  return R"({"error":")" + std::string(sentence) + "\"}\n";
}

TEST(HelperCommandLine, UsageForNoWordOrAnUnknownOne) {
  const std::string usage = error_line(kUsageSentence);
  // Commands match exactly: another case, an extra letter or an empty word all get the usage
  // sentence, and the input stays unread.
  for (const auto& words : std::vector<std::vector<std::string>>{{}, {"LIST"}, {"lists"}, {""}, {"Print"}}) {
    HelperRun run;
    const HelperAnswer answer = run(words);
    EXPECT_EQ(answer.line, usage);
    EXPECT_EQ(answer.exit_code, 1);
    EXPECT_FALSE(run.input_read);
  }
}

TEST(HelperCommandLine, ListAndPaperIgnoreFurtherWords) {
  HelperRun run;
  EXPECT_EQ(run({"list", "extra", "words"}).line,
            R"({"printers":[{"connection":"usb","isDefault":false,"name":"Bar","port":"USB001"}]})" "\n");
  // Unknown paper is an answer, not a failure: exit code 0 and 32 columns. Leaving out the printer
  // name gives the same answer, not the usage sentence.
  const HelperAnswer paper = run({"paper", "Bar", "more"});
  EXPECT_EQ(paper.line, R"({"columns":32,"found":false})" "\n");
  EXPECT_EQ(paper.exit_code, 0);
  EXPECT_EQ(run({"paper"}).line, R"({"columns":32,"found":false})" "\n");
}

TEST(HelperCommandLine, PrintChecksWordsBeforeReadingInput) {
  // A name of only spaces counts as no printer. The type is matched exactly, without trimming, and
  // an empty type is refused although a missing one is allowed.
  const struct {
    std::vector<std::string> words;
    std::string_view sentence;
  } cases[] = {
      {{"print"}, "No printer is chosen."},
      {{"print", "   "}, "No printer is chosen."},
      {{"print", "Bar", "Thermal"}, "The printer type must be thermal, normal or escpos."},
      {{"print", "Bar", " escpos"}, "The printer type must be thermal, normal or escpos."},
      {{"print", "Bar", ""}, "The printer type must be thermal, normal or escpos."},
  };
  for (const auto& c : cases) {
    HelperRun run;
    // Good text is supplied, so the words alone can be the cause of the refusal.
    run.input = "Hello";
    const HelperAnswer answer = run(c.words);
    EXPECT_EQ(answer.line, error_line(c.sentence));
    EXPECT_EQ(answer.exit_code, 1);
    EXPECT_FALSE(run.input_read) << "the input is not read";
  }
}

TEST(HelperCommandLine, PrintRefusesUnreadableInvalidOrBlankText) {
  // A read error wins even when some text arrived, as with "x". The three invalid inputs are a
  // letter cut short, a byte that UTF-8 never uses and an encoded surrogate. Blank goes beyond
  // ASCII: E3 80 80 is the wide ideographic space.
  const struct {
    std::string input;
    std::optional<std::string> read_error;
    std::string_view sentence;
  } cases[] = {
      {"x", "Broken pipe (os error 32)", "Could not read the text to print: Broken pipe (os error 32)"},
      {"caf\xC3", std::nullopt, "Could not read the text to print: stream did not contain valid UTF-8"},
      {"\xFF", std::nullopt, "Could not read the text to print: stream did not contain valid UTF-8"},
      {"\xED\xA0\x80", std::nullopt, "Could not read the text to print: stream did not contain valid UTF-8"},
      {" \n\r\n\t \xE3\x80\x80", std::nullopt, "There is nothing to print."},
      {"", std::nullopt, "There is nothing to print."},
  };
  for (const auto& c : cases) {
    HelperRun run;
    run.input = c.input;
    run.read_error = c.read_error;
    const HelperAnswer answer = run({"print", "Bar", "escpos"});
    EXPECT_EQ(answer.line, error_line(c.sentence));
    EXPECT_EQ(answer.exit_code, 1);
    // 1024 * 1024 bytes. The limit is handed to the reader, so it is the same whatever the input
    // turns out to be.
    EXPECT_EQ(run.asked_limit, 1'048'576u);
    EXPECT_TRUE(run.raw_jobs.empty());
  }
}

TEST(HelperCommandLine, PrintMapsKindsAndDefaults) {
  {
    HelperRun run;
    run.input = "  Hello\n";
    // The printer name is trimmed but the text is not: its leading spaces and line feed reach
    // build_escpos. Words after the document name are ignored.
    const HelperAnswer answer = run({"print", "  Bar  ", "escpos", "Table 4", "ignored"});
    EXPECT_EQ(answer.line, R"({"printed":true})" "\n");
    EXPECT_EQ(answer.exit_code, 0);
    ASSERT_EQ(run.raw_jobs.size(), 1u);
    EXPECT_EQ(run.raw_jobs[0], std::make_tuple(std::string("Bar"), std::string("Table 4"), build_escpos("  Hello\n")));
  }
  {
    // Printer only: the roll layout and the default document name.
    HelperRun run;
    run.input = "Hello";
    EXPECT_EQ(run({"print", "Bar"}).exit_code, 0);
    EXPECT_TRUE(run.raw_jobs.empty());
    EXPECT_EQ(run.device->document, "Tavolen bill");
    EXPECT_EQ(run.device->created.at(0).width, 24);  // 576 / 24 columns: the roll
  }
  {
    HelperRun run;
    run.input = "Hello";
    // An empty document name is kept as given; only a missing one gets the default.
    EXPECT_EQ(run({"print", "Bar", "normal", ""}).exit_code, 0);
    EXPECT_EQ(run.device->document, "");
    EXPECT_EQ(run.device->created.at(0).width, 0);  // point sizes: the page
  }
  {
    // A ticket of only a layout header is not blank.
    HelperRun run;
    run.input = "\x1D" "D:32";
    EXPECT_EQ(run({"print", "Bar", "escpos"}).exit_code, 0);
    ASSERT_EQ(run.raw_jobs.size(), 1u);
    // The opening 2 bytes and the closing 8, with nothing between them.
    EXPECT_EQ(std::get<2>(run.raw_jobs[0]).size(), 10u);
  }
}

TEST(HelperCommandLine, RendererFailureBecomesTheAnswer) {
  HelperRun run;
  run.input = "Hello";
  // Without a recording the printer cannot be opened, which gives the renderer a failure to
  // report.
  run.device = nullptr;
  const HelperAnswer answer = run({"print", "Bar \"2\"", "normal"});
  // Written out in full because the quotes, those in the printer's name included, must come back
  // escaped for the line to stay valid JSON.
  EXPECT_EQ(answer.line,
            R"({"error":"Printer \"Bar \"2\"\" was not found on this PC. Check the bill printer settings."})" "\n");
  EXPECT_EQ(answer.exit_code, 1);
}

}  // namespace
}  // namespace vendaro::print_helper
