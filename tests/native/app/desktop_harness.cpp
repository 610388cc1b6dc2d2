/*
 * Runs a desktop program under test on a private X display and observes it from outside. Xvfb
 * starts the display server and keeps its number, XWindows connects to such a display to find and
 * close windows by title, and Program starts the executable with a small environment of its own. A
 * reader thread stamps the program's output lines and shares them with waiting callers under a
 * mutex. The free functions at the end read memory and process groups from /proc and make a plain
 * HTTP request over loopback.
 */
#include "desktop_harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace vendaro::test {

namespace {

// One Xvfb on a display it picks itself; its display number, or empty with
// what it said on standard error.
std::string start_xvfb(pid_t& pid, std::string& said) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  char log_template[] = "/tmp/vendaro-xvfb-XXXXXX";
  int log = mkstemp(log_template);
  pid = fork();
  if (pid == 0) {
    dup2(fds[1], 3);  // -displayfd: the server writes its display number here
    int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(log, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
           "-noreset", nullptr);
    _exit(127);
  }
  // The parent's copy of the write end must go, or the read below would never see end of file when
  // the server dies without naming a display.
  close(fds[1]);
  close(log);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  std::ifstream in(log_template);
  said.assign(std::istreambuf_iterator<char>(in), {});
  // Only the name is removed; a running server keeps its open log file and can go on writing to
  // it.
  std::filesystem::remove(log_template);
  return number;
}

}  // namespace

Xvfb::Xvfb() {
  // With many test servers starting at once one has ended before naming its
  // display (seen once, cause unknown); a second try starts afresh.
  std::string said;
  // Each attempt overwrites the captured text, so after three failures the exception carries the
  // last server's words only.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string number = start_xvfb(pid_, said);
    if (!number.empty()) {
      display_ = ":" + number;
      return;
    }
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  throw std::runtime_error("Xvfb did not start: " + said);
}

Xvfb::~Xvfb() {
  // The check matters because kill with 0 or -1 would signal a whole group or every process it may
  // reach.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

namespace {

// Searches depth first for an exact title and returns the first match, or 0. A child is compared
// before its own descendants, and the starting window itself is never compared.
Window find_window(Display* display, Window root, const std::string& title) {
  Window parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name != nullptr) {
      if (title == name) found = children[i];
      XFree(name);
    }
    if (found == 0) found = find_window(display, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

// The error handler belongs to the whole process, not to this connection, and stays in force after
// the object is gone.
XWindows::XWindows(const std::string& display) {
  // Windows come and go while the tree is walked; a vanished one is skipped
  // instead of ending the test process.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  display_ = XOpenDisplay(display.c_str());
  if (display_ == nullptr) throw std::runtime_error("cannot open " + display);
}

XWindows::~XWindows() { XCloseDisplay(static_cast<Display*>(display_)); }

// Only the first window found with the title decides the answer. IsViewable needs the window and
// all its ancestors to be mapped.
bool XWindows::viewable(const std::string& title) {
  auto* display = static_cast<Display*>(display_);
  Window window = find_window(display, DefaultRootWindow(display), title);
  if (window == 0) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  return attributes.map_state == IsViewable;
}

// Looks at direct children of the root only, unlike the recursive search in viewable, so a nested
// window with the same title is not counted.
int XWindows::count_viewable(const std::string& title) {
  auto* display = static_cast<Display*>(display_);
  Window root = DefaultRootWindow(display), parent, *children = nullptr;
  unsigned count = 0;
  int viewable = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count; ++i) {
    char* name = nullptr;
    XWindowAttributes attributes;
    if (XFetchName(display, children[i], &name) && name != nullptr) {
      if (title == name && XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable)
        ++viewable;
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return viewable;
}

// Sends the message a window manager sends when the user clicks close. True means a window was
// found and asked, not that it has closed; the program may still refuse or take its time.
bool XWindows::request_close(const std::string& title) {
  auto* display = static_cast<Display*>(display_);
  Window window = find_window(display, DefaultRootWindow(display), title);
  if (window == 0) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  // Without the flush the event could sit in Xlib's buffer until some later call.
  XFlush(display);
  return true;
}

Program::Program(const std::string& path, const std::map<std::string, std::string>& env) {
  char stderr_template[] = "/tmp/vendaro-program-XXXXXX";
  int err = mkstemp(stderr_template);
  stderr_path_ = stderr_template;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> words;
  for (const char* keep : {"PATH", "TMPDIR"})
    if (const char* value = std::getenv(keep)) words.push_back(std::string(keep) + "=" + value);
  words.push_back("NO_AT_BRIDGE=1");  // no accessibility bus to wait for
  for (const auto& [key, value] : env) words.push_back(key + "=" + value);
  // Pointers are taken only once the word list is complete, since a later push_back could move the
  // strings and leave them dangling.
  std::vector<char*> envp;
  for (auto& w : words) envp.push_back(w.data());
  envp.push_back(nullptr);

  started_ = Clock::now();
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    dup2(err, 2);
    setpgid(0, 0);  // so the test can end the program's helpers with it
    execle(path.c_str(), path.c_str(), nullptr, envp.data());
    _exit(127);
  }
  // With this copy closed, the reader thread sees end of file once the program and any helpers
  // that inherited its output have ended.
  close(out[1]);
  close(err);
  reader_ = std::thread([this, fd = out[0]] { read_output(fd); });
}

Program::~Program() {
  if (!wait_exit(std::chrono::milliseconds(0))) {
    // The negative number addresses the whole group. A helper left holding the output pipe would
    // keep the join below waiting.
    kill(-pid_, SIGKILL);
    wait_exit(std::chrono::seconds(5));
  }
  if (reader_.joinable()) reader_.join();
  std::filesystem::remove(stderr_path_);
}

// Reads may split lines anywhere: `rea` then `dy\nx` yields the line `ready` and keeps `x`
// pending. The time is when the line was read, and a last piece without a newline is dropped.
void Program::read_output(int fd) {
  std::string pending;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::lock_guard lock(mutex_);
      lines_.push_back({Clock::now(), pending.substr(0, end)});
      pending.erase(0, end + 1);
      changed_.notify_all();
    }
  }
  close(fd);
}

std::optional<int> Program::wait_exit(std::chrono::milliseconds limit) {
  // A reaped process cannot be waited for again, so the first result is kept for later calls.
  if (exit_code_) return exit_code_;
  auto deadline = Clock::now() + limit;
  while (true) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Death by a signal is reported as a shell does: SIGKILL, 9, gives 137.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Scans from the oldest line each time, so a line that came before the call counts, and repeating
// a prefix returns the same line.
std::optional<ProgramLine> Program::wait_line(const std::string& prefix,
                                              std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  std::optional<ProgramLine> found;
  changed_.wait_for(lock, limit, [&] {
    for (const auto& line : lines_)
      if (line.text.rfind(prefix, 0) == 0) {
        found = line;
        return true;
      }
    return false;
  });
  return found;
}

std::string Program::stderr_text() const {
  std::ifstream in(stderr_path_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

// For `VmRSS:   1234 kB` this gives 1234: strtol skips the blanks and stops at the unit. A missing
// file or field gives 0.
long status_field_kib(const std::filesystem::path& file, const std::string& field) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + field.size(), nullptr, 10);
  return 0;
}

// State, parent and process group from /proc/<pid>/stat.
struct StatFields {
  char state = '?';
  pid_t parent = -1;
  pid_t group = -1;
};

StatFields stat_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  StatFields fields;
  // The program name stands in parentheses and may itself contain spaces or `)`, so the last one
  // is the only sure end. Two characters on is the state letter.
  auto close = text.rfind(')');
  if (close == std::string::npos) return fields;
  std::istringstream rest(text.substr(close + 2));
  rest >> fields.state >> fields.parent >> fields.group;
  return fields;
}

pid_t parent_of(pid_t pid) { return stat_of(pid).parent; }

}  // namespace

Memory process_tree_memory(pid_t root) {
  std::map<pid_t, pid_t> parents;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    pid_t pid = std::atoi(entry.path().filename().c_str());
    if (pid > 0) parents[pid] = parent_of(pid);
  }
  Memory memory;
  std::function<bool(pid_t)> in_tree = [&](pid_t pid) {
    // The parent map is gathered while processes come and go, so the climb is capped at 64 steps
    // in case stale entries form a loop.
    for (int depth = 0; pid > 1 && depth < 64; ++depth) {
      if (pid == root) return true;
      pid = parents.count(pid) ? parents[pid] : -1;
    }
    return false;
  };
  for (const auto& [pid, parent] : parents) {
    if (!in_tree(pid)) continue;
    std::filesystem::path dir = "/proc/" + std::to_string(pid);
    // Shared pages count in full for each process in RSS but are divided among their users in PSS,
    // so the RSS sum can exceed real use.
    memory.rss_kib += status_field_kib(dir / "status", "VmRSS:");
    memory.pss_kib += status_field_kib(dir / "smaps_rollup", "Pss:");
    ++memory.processes;
  }
  return memory;
}

int processes_in_group(pid_t group) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    pid_t pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0) continue;
    auto fields = stat_of(pid);
    // A zombie has ended and only awaits its parent, so it does not count as running.
    if (fields.group == group && fields.state != 'Z') ++count;
  }
  return count;
}

std::optional<std::string> http_get(unsigned short port, const std::string& path) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return std::nullopt;
  }
  // The relay answers the point-of-sale page's origin only.
  std::string request = "GET " + path +
                        " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nOrigin: app://main\r\nConnection: close\r\n\r\n";
  if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    close(fd);
    return std::nullopt;
  }
  // The request asks for the connection to be closed, so end of stream marks the end of the
  // answer. Status line and headers are returned along with the body.
  std::string answer;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return answer;
}

}  // namespace vendaro::test
