#include "printing/helper_runner.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "stand_in_helper.h"

namespace vendaro::printing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::read_file;
using test::TempDir;
using test::write_file;
using test::write_script;

}  // namespace

void PrintTo(const HelperFailure& failure, std::ostream* os) { *os << "failure \"" << failure.sentence << "\""; }

namespace {

HelperResult failed(std::string sentence) { return HelperFailure{std::move(sentence)}; }

class HelperProcess : public ::testing::Test {
 protected:
  std::filesystem::path script(const std::string& body) { return write_script(dir_.path() / "helper", body); }
  HelperResult run(const std::filesystem::path& program, std::vector<std::string> args = {"list"},
                   std::optional<std::string> input = std::nullopt, std::chrono::milliseconds limit = 10s) {
    PrintHelper helper(program, limit);
    return helper.run_helper_process(args, input);
  }
  TempDir dir_;
};

// One row per kind of helper behaviour the exchange has to survive.
TEST_F(HelperProcess, TurnsEachHelperBehaviourIntoAnAnswerOrASentence) {
  struct Case {
    const char* what;
    std::string body;
    HelperResult expected;
  } cases[] = {
      {"answers", "echo '{\"printers\":[]}'\n", json{{"printers", json::array()}}},
      {"diagnostics first", "echo 'Looking for printers'\necho\necho '{\"printed\":true}'\necho\n",
       json{{"printed", true}}},
      {"exit 1 with a valid answer", "echo '{\"printed\":true}'\nexit 1\n", json{{"printed", true}}},
      {"error sentence, exit 0", "echo '{\"error\":\"Could not open the printer \\\"Bar\\\".\"}'\n",
       failed("Could not open the printer \"Bar\".")},
      {"error number", "echo '{\"error\":7}'\nexit 1\n", json{{"error", 7}}},
      {"junk", "echo 'Segmentation fault'\n", failed(HELPER_NO_ANSWER)},
      {"nothing, exit 0", "exit 0\n", failed(HELPER_NO_ANSWER)},
      {"internal fault", "echo 'thread main panicked' >&2\nexit 101\n", failed(HELPER_NO_ANSWER)},
      {"invalid UTF-8 before a valid answer", "printf 'caf\\351\\n{\"printed\":true}\\n'\n", failed(HELPER_NO_ANSWER)},
      {"killed by a signal", "echo '{\"printed\":true}'\nkill -KILL $$\n", json{{"printed", true}}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(script(c.body)), c.expected) << c.what;
}

TEST_F(HelperProcess, PassesEachArgumentAsOneWordAndTheInputByteForByte) {
  const std::vector<std::string> words = {"print", "Bar \"Front\" Printer", "escpos", "", "Table 4 $HOME * ; |",
                                          "back\\slash\\"};
  // Bytes a text may hold, and more than a pipe buffers at once.
  std::string input = "\x1D" "D:32\nNa\xC3\xAF" "ve caf\xC3\xA9 \xE2\x82\xB9 120.00\r\n";
  while (input.size() < 150'000) input += input;
  auto program = script("printf '%s\\0' \"$@\" > '" + (dir_.path() / "words").string() + "'\n" +
                        "cat > '" + (dir_.path() / "input").string() + "'\n" + "echo '{\"printed\":true}'\n");
  EXPECT_EQ(run(program, words, input), HelperResult(json{{"printed", true}}));

  std::string recorded;
  for (const auto& w : words) recorded += w + std::string(1, '\0');
  EXPECT_EQ(read_file(dir_.path() / "words"), recorded);
  EXPECT_EQ(read_file(dir_.path() / "input"), input);
}

TEST_F(HelperProcess, WithoutInputTheHelperSeesTheEndAtOnce) {
  auto program = script("n=$(wc -c)\necho \"{\\\"read\\\":$n}\"\n");
  EXPECT_EQ(run(program, {"list"}, std::nullopt), HelperResult(json{{"read", 0}}));
  EXPECT_EQ(run(program, {"print"}, std::string("abc")), HelperResult(json{{"read", 3}}));
}

TEST_F(HelperProcess, AHelperThatIgnoresItsInputStillAnswers) {
  // It ends without reading: the remaining writes fail and are ignored.
  auto program = script("echo '{\"printed\":true}'\n");
  EXPECT_EQ(run(program, {"print"}, std::string(204'800, 'x')), HelperResult(json{{"printed", true}}));
}

TEST_F(HelperProcess, ManyOutputLinesAreReadWhileTheHelperRuns) {
  // More output than a pipe holds: without a reader during the run it would never end.
  auto program = script("i=0\nwhile [ $i -lt 20000 ]; do echo 'progress line of some length'; i=$((i+1)); done\n"
                        "echo '{\"printed\":true}'\n");
  EXPECT_EQ(run(program), HelperResult(json{{"printed", true}}));
}

TEST_F(HelperProcess, AHelperThatCannotStartIsReportedWithTheSystemText) {
  EXPECT_EQ(run(dir_.path() / "missing"),
            failed("Could not start the printing helper: No such file or directory (os error 2)"));

  auto not_executable = dir_.path() / "not-executable";
  write_file(not_executable, "#!/bin/sh\necho '{}'\n");
  ::chmod(not_executable.c_str(), 0644);
  EXPECT_EQ(run(not_executable), failed("Could not start the printing helper: Permission denied (os error 13)"));

  // A word with a NUL byte would reach the helper cut short.
  auto program = script("echo '{\"printed\":true}'\n");
  EXPECT_EQ(run(program, {"paper", std::string("Bar\0Other", 9)}),
            failed("Could not start the printing helper: Invalid argument (os error 22)"));
}

TEST_F(HelperProcess, AHelperThatNeverEndsIsEndedAtTheLimit) {
  auto pid_file = dir_.path() / "pid";
  // It reads its input, answers nothing and waits forever.
  auto program = script("cat > /dev/null\necho $$ > '" + pid_file.string() + "'\necho 'working'\nexec sleep 60\n");
  const auto limit = 800ms;
  const auto started = std::chrono::steady_clock::now();
  auto result = run(program, {"print", "Bar"}, std::string("text"), limit);
  const auto took = std::chrono::steady_clock::now() - started;

  EXPECT_EQ(result, failed(HELPER_TIMED_OUT));
  EXPECT_GE(took, limit);
  EXPECT_LT(took, limit + 2s);
  // Ended and collected: the process is gone.
  auto pid_text = read_file(pid_file);
  ASSERT_FALSE(pid_text.empty());
  auto pid = std::stol(pid_text);
  EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0);
  EXPECT_EQ(errno, ESRCH);
}

// A printer driver may start a status program that inherits the helper's
// output and outlives it: the helper's answer is read all the same, and the
// wait for the end of its output stops at the limit.
TEST_F(HelperProcess, AChildOfTheHelperHoldingItsOutputDoesNotHoldTheAnswerPastTheLimit) {
  auto pid_file = dir_.path() / "pid";
  auto program = script("cat > /dev/null\n(exec sleep 20) &\necho $! > '" + pid_file.string() +
                        "'\necho '{\"printed\":true}'\n");
  const auto limit = 2s;
  const auto started = std::chrono::steady_clock::now();
  auto result = run(program, {"print", "Bar"}, std::string("text"), limit);
  const auto took = std::chrono::steady_clock::now() - started;
  ::kill(static_cast<pid_t>(std::stol(read_file(pid_file))), SIGKILL);

  EXPECT_EQ(result, HelperResult(json{{"printed", true}}));
  EXPECT_LT(took, limit + 1500ms);
}

std::size_t entries_in(const char* folder) {
  std::size_t count = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    ++count;
  return count;
}

// The same under the production limit: the answer comes within a moment of
// the helper's end, and the call leaves no thread or pipe behind waiting for
// the child.
TEST_F(HelperProcess, AnAnswerComesSoonAfterTheHelperEndsWhileItsChildHoldsTheOutput) {
  auto pid_file = dir_.path() / "pid";
  auto ended_file = dir_.path() / "ended";
  auto program = script("(exec sleep 60) &\necho $! > '" + pid_file.string() + "'\necho '{\"printed\":true}'\n"
                        "touch '" + ended_file.string() + "'\n");
  const auto descriptors = entries_in("/proc/self/fd");
  const auto threads = entries_in("/proc/self/task");
  PrintHelper helper(program);
  ASSERT_EQ(helper.timeout(), HELPER_TIMEOUT);
  auto result = helper.run_helper_process({"list"}, std::nullopt);
  const auto answered = std::filesystem::file_time_type::clock::now();
  const auto descriptors_after = entries_in("/proc/self/fd");
  const auto threads_after = entries_in("/proc/self/task");
  ::kill(static_cast<pid_t>(std::stol(read_file(pid_file))), SIGKILL);

  EXPECT_EQ(result, HelperResult(json{{"printed", true}}));
  const auto after_the_end = answered - std::filesystem::last_write_time(ended_file);
  EXPECT_LT(after_the_end, 1s) << std::chrono::duration_cast<std::chrono::milliseconds>(after_the_end).count()
                               << " ms after the helper ended";
  EXPECT_EQ(descriptors_after, descriptors);
  EXPECT_EQ(threads_after, threads);
}

TEST_F(HelperProcess, TheLimitAlsoCoversAHelperThatNeverReadsItsInput) {
  // The input does not fit in the pipe and nobody reads it.
  auto program = script("exec sleep 60\n");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run(program, {"print", "Bar"}, std::string(1 << 20, 'x'), 300ms), failed(HELPER_TIMED_OUT));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VENDARO_THREADS_MADE_BY_SANITIZER 1
#endif
#endif

TEST_F(HelperProcess, NoThreadToHandOverTheInputIsAStartFailure) {
#ifdef VENDARO_THREADS_MADE_BY_SANITIZER
  GTEST_SKIP() << "the sanitizer makes threads with stacks of its own choosing";
#endif
  // Written on the caller's thread instead, input the helper never reads
  // would hold the job past every limit. In a child process of the test no
  // thread can be made: their default stack is larger than the address space.
  auto program = script("exec sleep 30\n");
  EXPECT_EXIT(
      {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, std::size_t{1} << 47);
        pthread_setattr_default_np(&attributes);
        const auto result = run(program, {"print", "Bar"}, std::string(1 << 20, 'x'), 300ms);
        const auto* failure = std::get_if<HelperFailure>(&result);
        std::fprintf(stderr, "%s\n", failure ? failure->sentence.c_str() : "an answer");
        std::_Exit(0);
      },
      testing::ExitedWithCode(0),
      "^Could not start the printing helper: Resource temporarily unavailable \\(os error 11\\)\n$");
}

TEST_F(HelperProcess, AHelperThatCannotBeWatchedIsReported) {
  // With SIGCHLD ignored the system reaps the child itself and asking for it fails.
  auto previous = ::signal(SIGCHLD, SIG_IGN);
  auto result = run(script("echo '{\"printed\":true}'\n"));
  ::signal(SIGCHLD, previous);
  EXPECT_EQ(result, failed("The printing helper stopped: No child processes (os error 10)"));
}

TEST(HelperRunner, UsesTheProductionLimitByDefault) {
  EXPECT_EQ(PrintHelper("ovo-print").timeout(), 45s);
  EXPECT_EQ(HELPER_POLL_INTERVAL, 25ms);
}

}  // namespace
}  // namespace vendaro::printing
