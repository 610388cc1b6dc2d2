#pragma once
// Runs the desktop program on a private Xvfb and watches its window from the
// X server's side, as a user would see it.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vendaro::test {

using Clock = std::chrono::steady_clock;

class Xvfb {
 public:
  Xvfb();  // throws when the server does not start
  ~Xvfb();
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A window on the X server, looked up by its title.
class XWindows {
 public:
  explicit XWindows(const std::string& display);
  ~XWindows();
  // Whether a top-level window with this title is mapped and viewable.
  bool viewable(const std::string& title);
  // How many viewable top-level windows carry this title.
  int count_viewable(const std::string& title);
  // Asks the window to close as a window manager's close button would.
  bool request_close(const std::string& title);

 private:
  void* display_;  // Display*
};

struct ProgramLine {
  Clock::time_point at;
  std::string text;
};

class Program {
 public:
  // Starts `path` with the environment `env` (added to a minimal one).
  Program(const std::string& path, const std::map<std::string, std::string>& env);
  ~Program();
  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }

  // The exit code, once it ended within the limit (a signal counts as 128+n).
  std::optional<int> wait_exit(std::chrono::milliseconds limit);
  // The first line of standard output that starts with `prefix`.
  std::optional<ProgramLine> wait_line(const std::string& prefix, std::chrono::milliseconds limit);
  std::string stderr_text() const;

 private:
  void read_output(int fd);

  pid_t pid_ = -1;
  Clock::time_point started_;
  std::filesystem::path stderr_path_;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ProgramLine> lines_;
  std::optional<int> exit_code_;
};

// Resident memory of a process and all its descendants, in KiB: the sum of
// VmRSS, and the sum of proportional set sizes (shared pages split).
struct Memory {
  long rss_kib = 0;
  long pss_kib = 0;
  int processes = 0;
};
Memory process_tree_memory(pid_t root);

// Processes still alive in a process group (the program starts its own).
int processes_in_group(pid_t group);

// A GET on 127.0.0.1 (the test's own network namespace); the whole answer.
std::optional<std::string> http_get(unsigned short port, const std::string& path);

}  // namespace vendaro::test
