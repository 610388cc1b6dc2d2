// The real ovo-print: command line, standard input and exit codes. CUPS is
// pointed at a socket where no server listens.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "process.h"
#include "print_helper/helper_main.h"

namespace vendaro::print_helper::test {
namespace {

const std::string kNoServer = "/nonexistent-ovo-print-test/cups.sock";

// Both variables lead nowhere, so neither a running server nor the user's own CUPS settings can
// change the result.
ProcessResult ovo_print(std::vector<std::string> args, std::string input = "") {
  ProcessOptions options;
  options.args = std::move(args);
  options.input = std::move(input);
  options.env = {{"CUPS_SERVER", kNoServer}, {"HOME", "/nonexistent-ovo-print-test"}};
  return run_process(OVO_PRINT_PATH, options);
}

// The sentence goes in as it is, so a quote inside it must already be escaped for JSON.
std::string error_line(std::string_view sentence) {
  return R"({"error":")" + std::string(sentence) + "\"}\n";
}

TEST(OvoPrintProgram, BadInputGivesItsSentenceAndExitCode) {
  // 1,048,575 + 2 bytes is one more than 1,048,576. A cut at that size leaves a lone C3 byte,
  // which is not valid UTF-8.
  const std::string over_limit_cut = std::string(1'048'575, 'a') + "\xC3\xA9";
  const struct {
    // Commands and printer types are matched by exact case, hence LIST and ESCPOS among the bad
    // ones. In the "caf" input the bracket after C3 is no continuation byte.
    std::vector<std::string> args;
    std::string input;
    std::string_view sentence;
  } cases[] = {
      {{}, "", kUsageSentence},
      {{"status"}, "", kUsageSentence},
      {{"LIST"}, "", kUsageSentence},
      {{"print"}, "Hello", "No printer is chosen."},
      {{"print", "  "}, "Hello", "No printer is chosen."},
      {{"print", "Bar", "ESCPOS"}, "Hello", "The printer type must be thermal, normal or escpos."},
      {{"print", "Bar", "escpos"}, "caf\xC3(", "Could not read the text to print: stream did not contain valid UTF-8"},
      {{"print", "Bar", "escpos"}, " \r\n\t\n", "There is nothing to print."},
      // The limit cuts the last character in two.
      {{"print", "Bar", "escpos"}, over_limit_cut, "Could not read the text to print: stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    const ProcessResult r = ovo_print(c.args, c.input);
    EXPECT_EQ(r.out, error_line(c.sentence)) << testing::PrintToString(c.args);
    EXPECT_EQ(r.exit_code, 1) << testing::PrintToString(c.args);
  }
}

TEST(OvoPrintProgram, BadKindDoesNotReadTheInput) {
  // A pipe shared with the child shows what it took: bytes it had read would be gone from this end
  // too.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "Hello", 5), 5);
  ProcessOptions options;
  options.args = {"print", "Bar", "Thermal"};
  options.stdin_fd = fds[0];
  options.env = {{"CUPS_SERVER", kNoServer}};
  const ProcessResult r = run_process(OVO_PRINT_PATH, options);
  EXPECT_EQ(r.out, error_line("The printer type must be thermal, normal or escpos."));
  EXPECT_EQ(r.exit_code, 1);
  // The five bytes still wait in the pipe.
  close(fds[1]);
  // With the write end closed, a pipe that had been emptied gives 0 here instead of blocking.
  char buffer[16];
  EXPECT_EQ(read(fds[0], buffer, sizeof buffer), 5);
  close(fds[0]);
}

TEST(OvoPrintProgram, WithoutAPrintServer) {
  // No server means an empty list and not an error, and paper falls back to 32 columns even
  // without a printer name.
  EXPECT_EQ(ovo_print({"list"}).out, "{\"printers\":[]}\n");
  EXPECT_EQ(ovo_print({"list"}).exit_code, 0);
  EXPECT_EQ(ovo_print({"paper", "Bar"}).out, "{\"columns\":32,\"found\":false}\n");
  EXPECT_EQ(ovo_print({"paper"}).out, "{\"columns\":32,\"found\":false}\n");

  const ProcessResult raw = ovo_print({"print", "Bar", "escpos"}, "Hello");
  EXPECT_EQ(raw.exit_code, 1);
  // Only the start is compared, as the error number comes from CUPS.
  EXPECT_TRUE(raw.out.starts_with(R"({"error":"Cannot open printer \"Bar\" (CUPS error )")) << raw.out;
  // Without a type the text is drawn instead of sent raw, which has its own sentence for a printer
  // that does not open.
  const ProcessResult roll = ovo_print({"print", "Bar"}, "Hello");
  EXPECT_EQ(roll.out, error_line(R"(Printer \"Bar\" was not found on this PC. Check the bill printer settings.)"));
  EXPECT_EQ(roll.exit_code, 1);
}

}  // namespace
}  // namespace vendaro::print_helper::test
