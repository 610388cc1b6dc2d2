// Main-PC role: finding and starting the server program, the probe, the
// launch step and the watchdog, against listeners the tests open on loopback.
#include "app/main_pc_role/server_launcher.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/os_error.h"
#include "support/eventually.h"
#include "stand_in.h"

namespace vendaro::app {
namespace {

using namespace std::chrono_literals;

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket NO_SOCKET = INVALID_SOCKET;
void close_socket(Socket s) { ::closesocket(s); }
// Winsock has to be started before the first socket call. As an initialiser at namespace scope
// this runs ahead of the tests, so none of them needs to do it.
const bool sockets_ready = [] {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}();
#else
using Socket = int;
constexpr Socket NO_SOCKET = -1;
void close_socket(Socket s) { ::close(s); }
#endif

// A loopback listener the test can stop and start again on the same port.
class TestServer {
 public:
  TestServer() { EXPECT_TRUE(listen_on(0)); }
  ~TestServer() { stop(); }
  std::uint16_t port() const { return port_; }
  bool running() const { return fd_ != NO_SOCKET; }
  void stop() {
    if (fd_ != NO_SOCKET) close_socket(fd_);
    fd_ = NO_SOCKET;
  }
  bool start() { return running() || listen_on(port_); }

 private:
  // Port 0 lets the system pick a free port, and getsockname reads back which one it was. port_ is
  // kept through stop(), so start() can ask for the same port again. On failure the socket is
  // closed and running() turns false; port_ changes only on success.
  bool listen_on(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
#ifndef _WIN32
    // Windows lets a restarted listener bind at once; there this option
    // would let two share the port.
    int yes = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 64) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      stop();
      return false;
    }
    port_ = ntohs(address.sin_port);
    return true;
  }
  Socket fd_ = NO_SOCKET;
  std::uint16_t port_ = 0;
};

// A port nothing listens on.
std::uint16_t closed_port() {
  TestServer server;
  // The port number is copied into the result before the server's destructor closes the listener.
  return server.port();
}

// Stands in for the watchdog's sleep: each period passes only when the test
// says so, and tick() returns once the check after it is done.
class ManualClock {
 public:
  // entered_ counts sleeps begun and released_ periods granted, so the n-th sleep returns once n
  // periods have been granted. It answers false after stop(), which is what ends the watchdog.
  bool sleep(std::chrono::milliseconds period) {
    std::unique_lock lock(mutex_);
    periods_.push_back(period);
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_ >= entered_ || stopping_; });
    return !stopping_;
  }
  void tick() {
    std::unique_lock lock(mutex_);
    ++released_;
    changed_.notify_all();
    // On the first tick released_ becomes 1: the first sleep returns, the check runs, and the
    // second sleep raises entered_ to 2, which ends this wait. When tick() returns the watchdog is
    // parked in sleep again, so the test can touch what the check uses. The 10 seconds only bound
    // the wait for a watchdog that is stuck.
    ASSERT_TRUE(changed_.wait_for(lock, 10s, [&] { return entered_ > released_; }));
  }
  void stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  std::vector<std::chrono::milliseconds> periods() {
    std::lock_guard lock(mutex_);
    return periods_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0, released_ = 0;
  bool stopping_ = false;
  std::vector<std::chrono::milliseconds> periods_;
};

// Runs the watchdog on its own thread against a real listener and a start step that reopens it.
// The callbacks reach server, starts, start_fails and errors without a lock: the test reads or
// changes them between ticks, while the watchdog sleeps, and the clock's mutex orders the two
// threads.
struct WatchdogRun {
  ManualClock clock;
  TestServer server;
  std::ostringstream errors;
  int starts = 0;
  bool start_fails = false;
  std::thread thread;

  explicit WatchdogRun(std::chrono::milliseconds period = 40ms) {
    ServerWatch watch;
    watch.server = "/opt/ovo/ovo-server.exe";
    watch.port = server.port();
    watch.period = period;
    watch.sleep = [this](std::chrono::milliseconds p) { return clock.sleep(p); };
    watch.start = [this](const std::filesystem::path&) -> std::optional<std::string> {
      ++starts;
      if (start_fails) return "Permission denied (os error 13)";
      server.start();
      return std::nullopt;
    };
    watch.errors = &errors;
    thread = std::thread(run_server_watchdog, std::move(watch));
  }
  ~WatchdogRun() {
    // The thread must be over before the members go away, since the callbacks use them. Without
    // stop() it would stay in sleep and the join would not return.
    clock.stop();
    thread.join();
  }
};

// The checks in order see an answer, a miss, an answer, a miss and a miss; only the fifth calls
// start. The start step reopens the port, so checks six and seven find an answer and start
// nothing.
TEST(ServerWatchdog, OneMissIsForgivenTwoInARowStartTheServerOnce) {
  WatchdogRun run(40ms);
  run.clock.tick();  // answering
  run.server.stop();
  run.clock.tick();  // first miss
  EXPECT_EQ(run.starts, 0);
  run.server.start();
  run.clock.tick();  // answering again: the miss is forgotten
  run.server.stop();
  run.clock.tick();  // a first miss once more
  EXPECT_EQ(run.starts, 0);
  run.clock.tick();  // second miss in a row
  EXPECT_EQ(run.starts, 1);
  EXPECT_TRUE(run.server.running());
  run.clock.tick();
  run.clock.tick();
  EXPECT_EQ(run.starts, 1);
  EXPECT_EQ(run.errors.str(), "");
  for (auto period : run.clock.periods()) EXPECT_EQ(period, 40ms);
}

// A failed start also sets the miss count back to zero: checks 2, 4 and 6 start the server, 3 and
// 5 do not. Each failure adds one line to the error stream and leaves the loop running.
TEST(ServerWatchdog, AFailingStartIsReportedAndTheWatchdogGoesOn) {
  WatchdogRun run;
  run.start_fails = true;
  run.server.stop();
  run.clock.tick();
  run.clock.tick();
  EXPECT_EQ(run.starts, 1);
  EXPECT_EQ(run.errors.str(),
            "watchdog could not restart /opt/ovo/ovo-server.exe: Permission denied (os error 13)\n");
  run.clock.tick();  // the miss count began afresh
  EXPECT_EQ(run.starts, 1);
  run.clock.tick();
  EXPECT_EQ(run.starts, 2);
  run.start_fails = false;
  run.clock.tick();
  run.clock.tick();
  EXPECT_EQ(run.starts, 3);
  EXPECT_TRUE(run.server.running());
}

TEST(ServerWatchdog, RealClockWaitsOnePeriodBeforeEachCheck) {
  // The default sleep with a short period: two misses start the server.
  TestServer server;
  server.stop();
  std::mutex mutex;
  std::condition_variable started;
  std::vector<std::chrono::steady_clock::time_point> starts;
  std::atomic<bool> done = false;
  ServerWatch watch;
  watch.port = server.port();
  watch.period = 30ms;
  // No listener is opened here, so the misses go on and start is called again after two more
  // periods.
  watch.start = [&](const std::filesystem::path&) -> std::optional<std::string> {
    std::lock_guard lock(mutex);
    starts.push_back(std::chrono::steady_clock::now());
    started.notify_all();
    return std::nullopt;
  };
  // The flag is read after sleeping, so the thread ends within about one period of its being set.
  // Joining the thread then lets the test read starts without the lock.
  auto real_sleep = [&](std::chrono::milliseconds p) {
    std::this_thread::sleep_for(p);
    return !done.load();
  };
  watch.sleep = real_sleep;
  const auto begin = std::chrono::steady_clock::now();
  std::thread thread(run_server_watchdog, std::move(watch));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(started.wait_for(lock, 5s, [&] { return starts.size() >= 2; }));
  }
  done = true;
  thread.join();
  // Misses at 1 and 2 periods, then again at 3 and 4.
  EXPECT_GE(starts[0] - begin, 60ms);
  EXPECT_GE(starts[1] - starts[0], 60ms);
}

TEST(ServerProbe, ConnectsOnlyWhereSomethingListens) {
  TestServer server;
  EXPECT_TRUE(probe_server(server.port(), 300ms));
  const auto port = closed_port();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(probe_server(port, 5s));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2500ms);  // refused at once, not at the limit
}

TEST(ServerExePath, FindsOnlyAFileBesideTheProgram) {
  test::TempDir dir;
  const auto exe = dir.path() / "ovo_desktop";
  EXPECT_FALSE(server_exe_path_beside(exe));

  std::filesystem::create_directory(dir.path() / "ovo-server.exe");
  EXPECT_FALSE(server_exe_path_beside(exe));  // a folder counts as absent
  std::filesystem::remove(dir.path() / "ovo-server.exe");

#ifndef _WIN32
  // The link's target does not exist, so following it finds no file; a check that looked at the
  // link itself would report one.
  std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "ovo-server.exe");
  EXPECT_FALSE(server_exe_path_beside(exe));  // a link is followed
  std::filesystem::remove(dir.path() / "ovo-server.exe");
#endif

  test::write_file(dir.path() / "ovo-server.exe", "");
  EXPECT_EQ(server_exe_path_beside(exe), dir.path() / "ovo-server.exe");
  // The running test program has none beside it.
  EXPECT_FALSE(server_exe_path());
}

#ifdef _WIN32
TEST(StartServerProgram, StartsItInItsOwnFolderWithoutArguments) {
  test::StandIn server("ovo-server.exe", false);
  EXPECT_EQ(start_server_program(server.program()), std::nullopt);
  (void)test::eventually([&] { return server.calls() != 0; }, 30s);
  // The result of the wait above is dropped because this check reports a program that did not run.
  ASSERT_EQ(server.calls(), 1);
  EXPECT_EQ(server.args(), std::vector<std::string>{});
  EXPECT_EQ(std::filesystem::path(server.working_folder()), server.program().parent_path());
}

TEST(StartServerProgram, AnswersTheSystemTextWhenItCannotStart) {
  test::TempDir dir;
  EXPECT_EQ(start_server_program(dir.path() / "ovo-server.exe"), platform::os_error_text(ERROR_FILE_NOT_FOUND));
  test::write_file(dir.path() / "ovo-server.exe", "not a program");
  EXPECT_EQ(start_server_program(dir.path() / "ovo-server.exe"), platform::os_error_text(ERROR_BAD_EXE_FORMAT));
}
#else
TEST(StartServerProgram, StartsItDetachedInItsOwnFolder) {
  test::TempDir dir;
  const auto server = dir.path() / "ovo-server.exe";
  const auto seen = dir.path() / "seen";
  // The result is written under a relative name, so it turns up where the test looks only if the
  // script runs in its own folder. The rename makes it appear complete, and tr puts the three
  // links on the one line that is read field by field below.
  test::write_script(server,
                     "read pid comm state ppid pgrp session rest < /proc/$$/stat\n"
                     "links=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2 | tr '\\n' ' ')\n"
                     "echo \"$# $$ $pgrp $session $(pwd) $links\" > seen.part && mv seen.part seen\n");
  EXPECT_EQ(start_server_program(server), std::nullopt);
  (void)test::eventually([&] { return std::filesystem::exists(seen); }, 30s);
  std::istringstream fields(test::read_file(seen));
  std::string argc, pid, pgrp, session, cwd, in, out, err;
  fields >> argc >> pid >> pgrp >> session >> cwd >> in >> out >> err;
  EXPECT_EQ(argc, "0");
  EXPECT_EQ(pgrp, pid);
  EXPECT_EQ(session, pid);
  EXPECT_EQ(cwd, dir.path().string());
  EXPECT_EQ(in + out + err, "/dev/null/dev/null/dev/null");
}

// A missing file and one without execute permission fail differently, and both errors come back to
// the caller in the system's words.
TEST(StartServerProgram, AnswersTheSystemTextWhenItCannotStart) {
  test::TempDir dir;
  EXPECT_EQ(start_server_program(dir.path() / "ovo-server.exe"),
            "No such file or directory (os error 2)");
  test::write_file(dir.path() / "ovo-server.exe", "not a program");  // not executable
  EXPECT_EQ(start_server_program(dir.path() / "ovo-server.exe"), "Permission denied (os error 13)");
}
#endif

// The watchdog depends on the file alone, the start on the file and a silent port. A failed start
// still leaves the watchdog to be started, since it can try again later.
TEST(LaunchStep, StartsTheServerOnlyWhenItIsSilentAndTheWatchdogWhenTheFileIsThere) {
  struct Case {
    const char* name;
    bool answering, file_present, start_fails;
    int starts;
    bool watchdog;
    std::string errors;
  } cases[] = {
      {"answering, file present", true, true, false, 0, true, ""},
      {"silent, file present", false, true, false, 1, true, ""},
      {"silent, file absent", false, false, false, 0, false, ""},
      {"answering, file absent", true, false, false, 0, false, ""},
      {"silent, start fails", false, true, true, 1, true,
       "could not start {server}: Permission denied (os error 13)\n"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const auto server_file = dir.path() / "ovo-server.exe";
    if (c.file_present) test::write_file(server_file, "");
    TestServer server;
    if (!c.answering) server.stop();

    int starts = 0;
    // Stays empty if start_watchdog is not called, which tells a missing call from one with a
    // wrong path.
    std::optional<std::filesystem::path> watched;
    std::ostringstream errors;
    LaunchSteps steps;
    steps.find_server = [&] { return server_exe_path_beside(dir.path() / "ovo_desktop"); };
    steps.probe = [&] { return probe_server(server.port(), 300ms); };
    steps.start = [&](const std::filesystem::path& path) -> std::optional<std::string> {
      EXPECT_EQ(path, server_file);
      ++starts;
      if (c.start_fails) return "Permission denied (os error 13)";
      return std::nullopt;
    };
    steps.start_watchdog = [&](std::filesystem::path path) { watched = path; };
    steps.errors = &errors;
    launch_main_pc_role(steps);

    EXPECT_EQ(starts, c.starts) << c.name;
    EXPECT_EQ(watched.has_value(), c.watchdog) << c.name;
    if (watched) {
      EXPECT_EQ(*watched, server_file) << c.name;
    }
    // Each case has its own folder, so the table can only hold {server} in place of the path; 8 is
    // the length of that marker.
    std::string expected = c.errors;
    if (auto at = expected.find("{server}"); at != std::string::npos)
      expected.replace(at, 8, server_file.string());
    EXPECT_EQ(errors.str(), expected) << c.name;
  }
}

// Unlike the table above, this leaves the start step at its default, so the launch goes through
// the built-in start and a real program has to run for calls() to reach 1. Only the watchdog is
// replaced, by a callback that records the path.
TEST(LaunchStep, StartsTheRealServerProgramBesideTheDesktopProgram) {
  test::StandIn server_program("ovo-server.exe", false);
  const auto server = server_program.program();
  TestServer silent;
  silent.stop();
  std::optional<std::filesystem::path> watched;
  LaunchSteps steps;
  steps.find_server = [&] { return server_exe_path_beside(server.parent_path() / "ovo_desktop"); };
  steps.probe = [&] { return probe_server(silent.port(), 300ms); };
  steps.start_watchdog = [&](std::filesystem::path path) { watched = path; };
  launch_main_pc_role(steps);
  (void)test::eventually([&] { return server_program.calls() != 0; }, 30s);
  EXPECT_EQ(server_program.calls(), 1);
  EXPECT_EQ(watched, server);
}

}  // namespace
}  // namespace vendaro::app
