/*
 * Starts real programs, mostly short /bin/sh scripts, and checks what a child sees and what comes
 * back from it: status, output, error codes, descriptors, session and folder. The scripts are
 * built by shell() and either run whole through run_shell(), which collects both streams, or
 * started with spawn(), where the test holds the child and its pipes and collects the status
 * itself. Reads, writes, kill and terminate answer with an error, so a false result there is the
 * good one. Several scripts look at themselves through /proc, which ties these tests to Linux.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/os_error.h"
#include "stand_in.h"

namespace vendaro::platform {
namespace {

using namespace std::chrono_literals;

SpawnOptions shell(const std::string& script, std::vector<std::string> extra = {}) {
  SpawnOptions options;
  // With -c the word after the script becomes $0, so "sh" fills that place and the extra words
  // start at $1 and make up "$@".
  options.args = {"-c", script, "sh"};
  options.args.insert(options.args.end(), extra.begin(), extra.end());
  return options;
}

Completed run_shell(const std::string& script, std::vector<std::string> extra = {}) {
  std::error_code ec;
  auto done = run_to_completion("/bin/sh", shell(script, std::move(extra)), ec);
  EXPECT_FALSE(ec) << ec.message();
  return done.value_or(Completed{});
}

TEST(Process, ReportsExitCodesAndSignals) {
  struct Case {
    std::string script;
    // The code is the exit code or, when signalled is set, the signal number, so KILL gives 9 with
    // signalled true and success() has to look at both.
    ExitStatus expected;
  } cases[] = {
      {"exit 0", {0, false}},
      {"exit 3", {3, false}},
      {"exit 255", {255, false}},
      {"kill -KILL $$", {SIGKILL, true}},
  };
  for (const auto& c : cases) {
    auto status = run_shell(c.script).status;
    EXPECT_EQ(status.code, c.expected.code) << c.script;
    EXPECT_EQ(status.signalled, c.expected.signalled) << c.script;
    EXPECT_EQ(status.success(), c.expected.code == 0 && !c.expected.signalled) << c.script;
  }
}

TEST(Process, PassesEachArgumentAsOneWordWithoutAShell) {
  const std::vector<std::string> words = {"two words", "\"quoted\"", "it's", "", "$HOME",
                                          "back\\slash\\", "*", "a;b|c&d", "line\nbreak"};
  auto done = run_shell("for a in \"$@\"; do printf '[%s]' \"$a\"; done", words);
  std::string expected;
  for (const auto& w : words) expected += "[" + w + "]";
  EXPECT_EQ(done.out, expected);
}

// The child would see a word cut at its NUL (or another program): nothing
// starts.
TEST(Process, ANulInAnyWordIsRefused) {
  test::TempDir dir;
  const auto mark = dir.path() / "ran";
  const std::string touch = "touch " + mark.string();
  struct Case {
    std::filesystem::path program;
    SpawnOptions options;
  };
  // The explicit lengths keep the NUL in the string; built from the literal alone it would stop at
  // "a" and the case would hold no NUL.
  SpawnOptions in_word = shell(touch, {std::string("a\0b", 3)});
  SpawnOptions in_folder = shell(touch);
  in_folder.working_dir = std::filesystem::path(dir.path().string() + std::string("\0x", 2));
  const Case cases[] = {{"/bin/sh", in_word},
                        {"/bin/sh", in_folder},
                        {std::string("/bin/sh\0ignored", 15), shell(touch)}};
  for (const auto& c : cases) {
    std::error_code ec;
    EXPECT_FALSE(spawn(c.program, c.options, ec));
    EXPECT_EQ(ec.value(), EINVAL);
    EXPECT_FALSE(run_to_completion(c.program, c.options, ec));
    EXPECT_EQ(ec.value(), EINVAL);
  }
  EXPECT_FALSE(std::filesystem::exists(mark));
}

// A bounded read keeps the first bytes and drains the rest: the child
// writing far more never stalls on a full pipe.
TEST(Process, ABoundedReadKeepsTheStartAndDrainsTheRest) {
  SpawnOptions options = shell("head -c 3000000 /dev/zero | tr '\\0' x; echo done >&2");
  options.out = Stdio::pipe;
  std::error_code ec;
  auto child = spawn("/bin/sh", options, ec);
  ASSERT_TRUE(child) << ec.message();
  std::string out;
  EXPECT_FALSE(child->stdout_pipe().read_to_end(out, 1000));
  EXPECT_EQ(out, std::string(1000, 'x'));
  // The script ends only after all 3,000,000 bytes are written, so a read that stopped at 1000
  // with the pipe still open would leave the child blocked and this wait hanging.
  EXPECT_TRUE(child->wait(ec).success());
}

TEST(Process, CapturesStandardOutputAndErrorApartWithoutStalling) {
  // Far more than a pipe holds, on both streams at once.
  auto done = run_shell("i=0; while [ $i -lt 3000 ]; do echo out-line-$i; echo err-line-$i >&2; i=$((i+1)); done");
  // Prefixes of equal length make the two streams the same size: 3000 lines come to 40,890 bytes
  // each. The last line with its line feed is 14 bytes.
  EXPECT_EQ(done.out.size(), done.err.size());
  EXPECT_GT(done.out.size(), 40000u);
  EXPECT_EQ(done.out.rfind("out-line-2999\n"), done.out.size() - 14);
  EXPECT_EQ(done.err.find("out-"), std::string::npos);
}

TEST(Process, MissingProgramGivesTheSystemText) {
  std::error_code ec;
  test::EmptySearchPath empty;
  SpawnOptions search;
  search.search_path = true;
  EXPECT_FALSE(spawn("powershell.exe", search, ec));
  EXPECT_EQ(os_error_text(ec), "No such file or directory (os error 2)");

  EXPECT_FALSE(spawn("/nonexistent/program", SpawnOptions{}, ec));
  EXPECT_EQ(ec.value(), ENOENT);
}

TEST(Process, LooksUpBareNamesOnlyWhenAsked) {
  test::StandIn tool("vendaro-tool");
  tool.prints("found\n");
  std::error_code ec;
  SpawnOptions options;
  options.args = {"x"};
  EXPECT_FALSE(run_to_completion("vendaro-tool", options, ec));
  EXPECT_EQ(ec.value(), ENOENT);
  options.search_path = true;
  auto done = run_to_completion("vendaro-tool", options, ec);
  ASSERT_TRUE(done) << ec.message();
  EXPECT_EQ(done->out, "found\n");
  EXPECT_EQ(tool.args(), std::vector<std::string>{"x"});
}

TEST(Process, FeedsStandardInputWhileAnotherThreadReadsStandardOutput) {
  SpawnOptions options;
  options.in = Stdio::pipe;
  options.out = Stdio::pipe;
  std::error_code ec;
  auto child = spawn("/bin/cat", options, ec);
  ASSERT_TRUE(child) << ec.message();

  std::string output;
  // The reading needs a thread of its own: cat stops taking input once its output pipe is full,
  // and a single thread would then be stuck in write_all. The pipe is moved in, so the thread owns
  // it.
  std::thread reader([pipe = std::move(child->stdout_pipe()), &output]() mutable {
    pipe.read_to_end(output);
  });
  std::string input(1 << 20, '\0');
  // Steps of 7 run through all 256 byte values, as 7 and 256 share no factor, so NUL and line
  // feeds are among the data.
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i * 7);
  EXPECT_FALSE(child->stdin_pipe().write_all(input));
  // cat ends only at end of input, so without this close the loop below would not finish.
  child->stdin_pipe().close();

  std::optional<ExitStatus> status;
  while (!(status = child->try_wait(ec)) && !ec) std::this_thread::sleep_for(5ms);
  reader.join();
  ASSERT_FALSE(ec);
  EXPECT_TRUE(status->success());
  EXPECT_EQ(output, input);
}

TEST(Process, WritingToAChildThatLeftIsAnErrorNotASignal) {
  SpawnOptions options;
  options.in = Stdio::pipe;
  std::error_code ec;
  auto child = spawn("/bin/true", options, ec);
  ASSERT_TRUE(child);
  // Waiting first makes sure the read end of the pipe is gone, so the write fails each time
  // instead of racing with the exit.
  child->wait(ec);
  // Our own process must survive the broken pipe.
  EXPECT_EQ(child->stdin_pipe().write_all(std::string(100000, 'x')).value(), EPIPE);
  // A SIGPIPE that was merely blocked during the write would still be pending here.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(Process, EndsAChildThatOutlivesItsLimit) {
  // exec replaces the shell with sleep, so the signal hits the sleeper itself and not a shell that
  // leaves it behind.
  SpawnOptions options = shell("exec sleep 30");
  std::error_code ec;
  auto child = spawn("/bin/sh", options, ec);
  ASSERT_TRUE(child);
  const auto started = std::chrono::steady_clock::now();
  const auto deadline = started + 200ms;
  bool ended = false;
  while (!ended) {
    if (child->try_wait(ec)) break;
    ASSERT_FALSE(ec);
    if (std::chrono::steady_clock::now() >= deadline) {
      EXPECT_FALSE(child->kill());
      auto status = child->wait(ec);
      EXPECT_TRUE(status.signalled);
      EXPECT_EQ(status.code, SIGKILL);
      ended = true;
    }
    std::this_thread::sleep_for(25ms);
  }
  EXPECT_TRUE(ended);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  // Ending an ended child is no error.
  EXPECT_FALSE(child->kill());
  EXPECT_FALSE(child->terminate());
}

TEST(Process, TerminateAsksTheChildToStop) {
  std::error_code ec;
  auto child = spawn("/bin/sh", shell("exec sleep 30"), ec);
  ASSERT_TRUE(child);
  EXPECT_FALSE(child->terminate());
  auto status = child->wait(ec);
  EXPECT_TRUE(status.signalled);
  EXPECT_EQ(status.code, SIGTERM);
}

TEST(Process, ChildrenInheritNoOtherDescriptor) {
  // Opened the careless way: without close-on-exec.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  int file = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(file, 0);

  // A second child's pipes must not reach the first one either.
  std::error_code ec;
  SpawnOptions held;
  held.in = Stdio::pipe;
  held.out = Stdio::pipe;
  auto other = spawn("/bin/cat", held, ec);
  ASSERT_TRUE(other);

  std::vector<std::string> fds = {std::to_string(listener), std::to_string(file),
                                  std::to_string(other->stdin_pipe().native()),
                                  std::to_string(other->stdout_pipe().native())};
  // The descriptor numbers are the parent's, and the shell looks each one up in its own /proc
  // entry. The other child is still running here, so its pipe ends are open in the parent at the
  // moment this one starts.
  auto done = run_shell(
      "for fd in 0 1 2 \"$@\"; do if [ -e /proc/$$/fd/$fd ]; then printf '%s:open ' $fd; "
      "else printf '%s:closed ' $fd; fi; done",
      fds);
  EXPECT_EQ(done.out, "0:open 1:open 2:open " + fds[0] + ":closed " + fds[1] + ":closed " + fds[2] +
                          ":closed " + fds[3] + ":closed ");
  other->stdin_pipe().close();
  other->wait(ec);
  ::close(listener);
  ::close(file);
}

TEST(Process, StreamsDefaultToTheNullDevice) {
  test::TempDir dir;
  const auto out = dir.path() / "links";
  // $$ stays the outer shell's process id inside $(...), so the links are those the child was
  // started with, not the pipe that collects readlink's output.
  SpawnOptions options = shell("links=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); echo \"$links\" > \"$1\"",
                               {out.string()});
  std::error_code ec;
  auto child = spawn("/bin/sh", options, ec);
  ASSERT_TRUE(child);
  EXPECT_TRUE(child->wait(ec).success());
  EXPECT_EQ(test::read_file(out), "/dev/null\n/dev/null\n/dev/null\n");
}

TEST(Process, DetachedStartRunsInItsOwnSessionAndFolder) {
  test::TempDir dir;
  const auto out = dir.path() / "seen";
  // The fifth and sixth fields of stat are the process group and the session; both equal the pid
  // in a session leader. Writing to a .part file and renaming it means the file the test waits for
  // appears complete.
  SpawnOptions options = shell(
      "read pid comm state ppid pgrp session rest < /proc/$$/stat; "
      "echo \"$$ $pgrp $session $(pwd)\" > \"$1.part\"; mv \"$1.part\" \"$1\"",
      {out.string()});
  options.working_dir = dir.path();
  ASSERT_FALSE(spawn_detached("/bin/sh", options));
  // A detached start hands back no child to wait for, so the file is polled, 500 times 10 ms or
  // about 5 seconds of sleep at most.
  for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i) std::this_thread::sleep_for(10ms);
  std::istringstream seen(test::read_file(out));
  std::string pid, pgrp, session, cwd;
  seen >> pid >> pgrp >> session >> cwd;
  EXPECT_FALSE(pid.empty());
  EXPECT_EQ(pgrp, pid);
  EXPECT_EQ(session, pid);
  EXPECT_EQ(cwd, dir.path().string());
}

}  // namespace
}  // namespace vendaro::platform
