/*
 * Starts this same test executable again as a child, with "--child" and a verb such as "exit" or
 * "echo", and checks what passes between the two: words, exit codes, streams, working folder and
 * handles. Cases that only need the outcome go through run_child, which waits and collects both
 * outputs. Cases that need a live child call spawn and then write, close, wait or kill themselves.
 * Start failures come back as an empty result plus an error code.
 */
#include "platform/process.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/os_error.h"
#include "platform/paths.h"

namespace vendaro::platform {
namespace {

using namespace std::chrono_literals;

std::filesystem::path self() { return current_exe_path().value(); }

// child({"exit", "3"}) gives the words --child exit 3. The program path is not among them, and the
// streams keep their defaults until the caller changes them.
SpawnOptions child(std::vector<std::string> words) {
  SpawnOptions options;
  options.args = {"--child"};
  options.args.insert(options.args.end(), words.begin(), words.end());
  return options;
}

// A failed start is recorded with its system text, yet the caller still gets an empty Completed,
// so its own comparisons run on.
Completed run_child(std::vector<std::string> words) {
  std::error_code ec;
  auto done = run_to_completion(self(), child(std::move(words)), ec);
  EXPECT_FALSE(ec) << os_error_text(ec);
  return done.value_or(Completed{});
}

TEST(Process, EachArgumentReachesTheChildAsOneWord) {
  // The quoting must survive CommandLineToArgvW's backslash and quote rules.
  const std::vector<std::string> words = {
      "plain", "two words", "", "\"quoted\"", "tab\there", "back\\slash", "ends in backslash\\",
      "trailing\\\\", "slash before quote\\\"", "C:\\Program Files\\x\\", "Ünïcode €", "a;b|c&d^%PATH%"};
  std::vector<std::string> args = {"args"};
  args.insert(args.end(), words.begin(), words.end());
  const auto done = run_child(args);
  std::string expected;
  // One line per word, byte length first: "two words" becomes "9:two words" and the empty word
  // "0:", so a dropped, split or merged word changes the text.
  for (const auto& w : words) expected += std::to_string(w.size()) + ":" + w + "\n";
  EXPECT_EQ(done.out, expected);
  EXPECT_TRUE(done.status.success());
}

TEST(Process, ReportsExitCodes) {
  // 1000 does not fit in eight bits, so a code cut to one byte would come back as 232.
  for (int code : {0, 3, 255, 1000}) {
    const auto status = run_child({"exit", std::to_string(code)}).status;
    EXPECT_EQ(status.code, code);
    EXPECT_FALSE(status.signalled);
    EXPECT_EQ(status.success(), code == 0);
  }
}

TEST(Process, CollectsStandardOutputAndErrorApart) {
  const auto done = run_child({"streams"});
  EXPECT_EQ(done.out, "to out\n");
  EXPECT_EQ(done.err, "to err\n");
}

TEST(Process, FeedsStandardInputWhileAnotherThreadReadsStandardOutput) {
  SpawnOptions options = child({"echo"});
  options.in = Stdio::pipe;
  options.out = Stdio::pipe;
  std::error_code ec;
  auto running = spawn(self(), options, ec);
  ASSERT_TRUE(running) << os_error_text(ec);
  std::string output;
  // Reading has to start before the write below. With nobody draining its output, an echoing child
  // blocks on a full pipe, stops reading, and write_all never returns. The thread owns the pipe
  // from here on; output may be looked at only after the join.
  std::thread reader([pipe = std::move(running->stdout_pipe()), &output]() mutable { pipe.read_to_end(output); });
  // Far more than a pipe buffer holds.
  std::string input(1 << 20, '\0');
  // Seven is odd, so the pattern runs through all 256 byte values, including NUL, CR and LF, and
  // any text translation on the way would show.
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i * 7);
  EXPECT_FALSE(running->stdin_pipe().write_all(input));
  // Closing is what gives the child its end of input; without it the wait below could last
  // forever.
  running->stdin_pipe().close();
  const auto status = running->wait(ec);
  reader.join();
  EXPECT_FALSE(ec);
  EXPECT_TRUE(status.success());
  EXPECT_EQ(output, input);
}

// CreateProcess would see a command line cut at the NUL: nothing starts.
TEST(Process, ANulInAnyWordIsRefused) {
  // The explicit length keeps the NUL in the string. Cut there, the word would be a plain "3" and
  // the child would start normally.
  SpawnOptions in_word = child({"exit", std::string("3\0", 2)});
  SpawnOptions in_folder = child({"exit", "3"});
  // Five characters: "C:\", the NUL and "x". Cut at the NUL it would name the root of the drive.
  in_folder.working_dir = std::filesystem::path(std::wstring(L"C:\\\0x", 5));
  const std::pair<std::filesystem::path, SpawnOptions> cases[] = {
      {self(), in_word}, {self(), in_folder}, {std::filesystem::path(self().native() + L'\0' + L"x"), child({"exit", "3"})}};
  for (const auto& [program, options] : cases) {
    std::error_code ec;
    EXPECT_FALSE(spawn(program, options, ec));
    EXPECT_EQ(ec.value(), ERROR_INVALID_PARAMETER);
  }
}

TEST(Process, MissingProgramGivesTheSystemError) {
  std::error_code ec;
  EXPECT_FALSE(spawn("C:\\no\\such\\program.exe", SpawnOptions{}, ec));
  // Windows tells a missing folder from a missing file, and either answer is accepted here.
  EXPECT_TRUE(ec.value() == ERROR_FILE_NOT_FOUND || ec.value() == ERROR_PATH_NOT_FOUND) << ec.value();
  EXPECT_NE(os_error_text(ec).find("(os error " + std::to_string(ec.value()) + ")"), std::string::npos);

  SpawnOptions search;
  search.search_path = true;
  EXPECT_FALSE(spawn("vendaro-no-such-tool.exe", search, ec));
  EXPECT_EQ(ec.value(), ERROR_FILE_NOT_FOUND);
}

TEST(Process, LooksUpBareNamesOnThePath) {
  SpawnOptions options;
  options.search_path = true;
  options.args = {"/c", "exit 7"};
  std::error_code ec;
  const auto done = run_to_completion("cmd.exe", options, ec);
  ASSERT_TRUE(done) << os_error_text(ec);
  EXPECT_EQ(done->status.code, 7);
}

TEST(Process, RunsInTheChosenWorkingFolder) {
  const auto folder = std::filesystem::canonical(std::filesystem::temp_directory_path());
  SpawnOptions options = child({"cwd"});
  options.working_dir = folder;
  std::error_code ec;
  const auto done = run_to_completion(self(), options, ec);
  ASSERT_TRUE(done) << os_error_text(ec);
  EXPECT_EQ(std::filesystem::path(done->out), folder);
}

TEST(Process, KillEndsAChildAndAnEndedChildIsNoError) {
  std::error_code ec;
  auto running = spawn(self(), child({"sleep"}), ec);
  ASSERT_TRUE(running) << os_error_text(ec);
  // An empty result with no error means still running, which sets it apart from a failed query.
  EXPECT_FALSE(running->try_wait(ec));
  EXPECT_FALSE(ec);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(running->kill());
  const auto status = running->wait(ec);
  EXPECT_FALSE(ec);
  // A killed child reports exit code 1, so the code alone does not tell it from one that ended
  // with 1 itself.
  EXPECT_EQ(status.code, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_FALSE(running->kill());
  EXPECT_FALSE(running->terminate());
  ASSERT_TRUE(running->try_wait(ec));
}

TEST(Process, ChildrenInheritNoHandleButTheirStreams) {
  // Handle values are small numbers: held ones first push ours past any
  // handle the child opens for itself, so "open" can only mean inherited.
  std::vector<HANDLE> padding;
  // Handle values are multiples of four, so 400 held at once reach at least 1600.
  for (int i = 0; i < 400; ++i) padding.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // An inheritable event, made the careless way, and another child's pipes.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE event = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  SpawnOptions held = child({"echo"});
  held.in = Stdio::pipe;
  held.out = Stdio::pipe;
  std::error_code ec;
  auto other = spawn(self(), held, ec);
  ASSERT_TRUE(other);

  // The child gets each handle value as decimal text and looks up the same number in its own
  // handle table.
  auto number = [](void* h) { return std::to_string(reinterpret_cast<uintptr_t>(h)); };
  const auto done = run_child({"handles", number(event), number(other->stdin_pipe().native()),
                               number(other->stdout_pipe().native())});
  EXPECT_EQ(done.out, "closed closed closed ");
  other->stdin_pipe().close();
  other->wait(ec);
  CloseHandle(event);
  for (HANDLE h : padding) CloseHandle(h);
}

}  // namespace
}  // namespace vendaro::platform
