// The print helper exchange on Windows: ovo-print run through the process
// layer, against a stand-in program that answers and records like it.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os_error.h"
#include "printing/helper_runner.h"
#include "stand_in.h"

namespace vendaro::printing {

void PrintTo(const HelperFailure& failure, std::ostream* os) { *os << "failure \"" << failure.sentence << "\""; }

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

HelperResult failed(std::string sentence) { return HelperFailure{std::move(sentence)}; }

HelperResult run(const std::filesystem::path& program, std::vector<std::string> args = {"list"},
                 std::optional<std::string> input = std::nullopt, std::chrono::milliseconds limit = 10s) {
  PrintHelper helper(program, limit);
  return helper.run_helper_process(args, input);
}

TEST(HelperProcess, TurnsEachHelperBehaviourIntoAnAnswerOrASentence) {
  struct Case {
    const char* what;
    std::string out;
    int exit_code;
    HelperResult expected;
  } cases[] = {
      {"answers", "{\"printers\":[]}\r\n", 0, json{{"printers", json::array()}}},
      {"diagnostics first", "Looking for printers\r\n\r\n{\"printed\":true}\r\n", 0, json{{"printed", true}}},
      {"exit 1 with a valid answer", "{\"printed\":true}\r\n", 1, json{{"printed", true}}},
      {"error sentence", "{\"error\":\"Could not open the printer \\\"Bar\\\". (Windows error 1801)\"}\r\n", 1,
       failed("Could not open the printer \"Bar\". (Windows error 1801)")},
      {"junk", "Access violation\r\n", 0, failed(HELPER_NO_ANSWER)},
      {"nothing", "", 101, failed(HELPER_NO_ANSWER)},
  };
  test::StandIn helper("ovo-print.exe", false);
  for (const auto& c : cases) {
    helper.prints(c.out);
    helper.exits_with(c.exit_code);
    EXPECT_EQ(run(helper.program()), c.expected) << c.what;
  }
}

// The words reach the helper as the Windows command line splits them, and
// the ticket text byte for byte, more of it than a pipe holds at once.
TEST(HelperProcess, PassesEachArgumentAsOneWordAndTheInputByteForByte) {
  test::StandIn helper("ovo-print.exe", false);
  helper.reads_input();
  helper.prints("{\"printed\":true}\r\n");
  const std::vector<std::string> words = {"print", "Bar \"Front\" Printer", "escpos", "", "Table 4 % ^ & | < >",
                                          "back\\slash\\", "Caf\xC3\xA9 \xE2\x82\xB9"};
  std::string input = "\x1D" "D:32\nNa\xC3\xAF" "ve caf\xC3\xA9 \xE2\x82\xB9 120.00\r\n";
  while (input.size() < 150'000) input += input;
  EXPECT_EQ(run(helper.program(), words, input), HelperResult(json{{"printed", true}}));
  EXPECT_EQ(helper.args(), words);
  EXPECT_EQ(helper.input(), input);
}

TEST(HelperProcess, AHelperThatCannotStartIsReportedWithTheSystemText) {
  test::TempDir dir;
  EXPECT_EQ(run(dir.path() / "ovo-print.exe"),
            failed("Could not start the printing helper: " + platform::os_error_text(ERROR_FILE_NOT_FOUND)));
}

TEST(HelperProcess, AHelperThatNeverEndsIsEndedAtTheLimit) {
  test::StandIn helper("ovo-print.exe", false);
  helper.prints("working\r\n");
  helper.sleeps_for_ms(30'000);
  const auto limit = 800ms;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run(helper.program(), {"print", "Bar"}, std::string("text"), limit), failed(HELPER_TIMED_OUT));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, limit);
  EXPECT_LT(took, limit + 15s);  // well short of the helper's own 30 s
}

// A printer driver's status program that inherits the helper's output and
// outlives it does not hold the answer past the limit.
TEST(HelperProcess, AChildOfTheHelperHoldingItsOutputDoesNotHoldTheAnswerPastTheLimit) {
  test::StandIn helper("ovo-print.exe", false);
  helper.prints("{\"printed\":true}\r\n");
  helper.leaves_child_for_ms(30'000);
  // Room for a slow start under Wine on a busy machine (seen past 2 s).
  const auto limit = 8s;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run(helper.program(), {"print", "Bar"}, std::string("text"), limit),
            HelperResult(json{{"printed", true}}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, limit + 15s);  // well short of the child's 30 s
}

// Under the production limit: the answer comes within a moment of what the
// same helper takes without such a child.
TEST(HelperProcess, AnAnswerComesSoonAfterTheHelperEndsWhileItsChildHoldsTheOutput) {
  const auto timed = [](bool with_child) {
    test::StandIn helper("ovo-print.exe", false);
    helper.prints("{\"printed\":true}\r\n");
    if (with_child) helper.leaves_child_for_ms(30'000);
    PrintHelper runner(helper.program());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(runner.run_helper_process({"list"}, std::nullopt), HelperResult(json{{"printed", true}}));
    return std::chrono::steady_clock::now() - started;
  };
  (void)timed(false);  // the first start of a program is slower
  const auto alone = timed(false);
  const auto with_child = timed(true);
  // Under Wine on a busy machine a start can take seconds more; 30 s of a
  // child holding the output would still show.
  EXPECT_LT(with_child, 2 * alone + 5s) << std::chrono::duration_cast<std::chrono::milliseconds>(with_child - alone).count()
                                    << " ms more than without the child";
}

TEST(HelperRunner, UsesTheProductionLimitByDefault) {
  EXPECT_EQ(PrintHelper("ovo-print.exe").timeout(), 45s);
  EXPECT_EQ(HELPER_POLL_INTERVAL, 25ms);
}

}  // namespace
}  // namespace vendaro::printing
