/*
 * Starts a cupsd of its own for a test, gives it printer queues and takes it down again. The
 * constructor lays out a temporary folder, writes two configuration files, forks the server and
 * returns only once lpstat gets an answer. After that the queue methods drive the server through
 * run_client, which runs the CUPS command-line tools with an environment that leads to this
 * socket. A queue's backend is put in place before lpadmin names it. Both the destructor and a
 * start that times out go through stop.
 */
#include "private_cups.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vendaro::print_helper::test {
namespace fs = std::filesystem;

namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Copies every job (the file argument, else standard input) to the path
// after "capture:" in the device URI; the rename makes the file appear whole.
constexpr const char* kCaptureBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Capture"'; exit 0; fi
out="${DEVICE_URI#*:}"
if [ -n "$6" ]; then cat "$6" > "$out.part"; else cat > "$out.part"; fi || exit 1
mv "$out.part" "$out"
)";

// Run without arguments, as CUPS does to list devices, it offers none. Given a job it reads the
// input to its end, so the sending side meets no broken pipe.
constexpr const char* kIdleBackend = R"(#!/bin/sh
[ $# -eq 0 ] && exit 0
cat > /dev/null
)";

std::string read_log(const fs::path& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
}

}  // namespace

bool PrivateCups::installed() { return access(kCupsd, X_OK) == 0; }

PrivateCups::PrivateCups() {
  // Short, fixed base: a unix socket path must stay below 108 bytes.
  char pattern[] = "/tmp/ovo-cups-XXXXXX";
  // mkdtemp writes the chosen name into the array, so it cannot be a string constant.
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  // Filters run as the unprivileged cups user and must reach the spool.
  chmod(dir_.c_str(), 0755);
  for (const char* sub : {"conf", "bin", "bin/backend", "spool", "tmp", "cache", "state", "log"})
    fs::create_directories(dir_ / sub);
  chmod((dir_ / "tmp").c_str(), 01777);
  // ServerBin is the private bin folder, so the system's filters are linked in while the backends
  // stay the test's own.
  fs::create_directory_symlink("/usr/lib/cups/filter", dir_ / "bin/filter");
  if (fs::exists("/usr/lib/cups/daemon"))
    fs::create_directory_symlink("/usr/lib/cups/daemon", dir_ / "bin/daemon");

  const std::string d = dir_.string();
  write_file(dir_ / "conf/cups-files.conf",
             "ServerRoot " + d + "/conf\nServerBin " + d + "/bin\nRequestRoot " + d +
                 "/spool\nTempDir " + d + "/tmp\nCacheDir " + d + "/cache\nStateDir " + d +
                 "/state\nAccessLog " + d + "/log/access_log\nErrorLog " + d +
                 "/log/error_log\nPageLog " + d + "/log/page_log\n");
  write_file(dir_ / "conf/cupsd.conf",
             "Listen " + d + "/cups.sock\nLogLevel info\nBrowsing Off\nWebInterface No\n"
             "DefaultAuthType None\n<Location />\nOrder allow,deny\nAllow all\n</Location>\n");
  install_backend("capture", kCaptureBackend);

  const std::string conf = d + "/conf/cupsd.conf";
  const std::string files = d + "/conf/cups-files.conf";
  // -f keeps cupsd in the foreground, so the forked process stays the server that stop() signals
  // and waits for.
  std::vector<std::string> args = {kCupsd, "-f", "-c", conf, "-s", files};
  // argv points into the strings of args, which must not change from here on.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  cupsd_ = fork();
  if (cupsd_ == 0) {
    // The server ends with the test, even when the test is killed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The copies made by dup2 lose close-on-exec, so 0 to 2 survive execve while null_fd itself
    // does not.
    dup2(null_fd, 0), dup2(null_fd, 1), dup2(null_fd, 2);
    execve(kCupsd, argv.data(), environ);
    // _exit skips the exit handlers and stream buffers copied from the test process.
    _exit(127);
  }
  close(null_fd);
  if (cupsd_ < 0) throw std::runtime_error("cannot start cupsd");

  // Ready once a client gets an answer through the socket.
  for (int i = 0; i < 100; ++i) {
    // Looking for the socket first avoids starting lpstat in vain. The pauses add up to about 10
    // seconds before the start counts as failed.
    if (fs::exists(dir_ / "cups.sock") && run_client("/usr/bin/lpstat", {"-r"}).out.find("scheduler is running") != std::string::npos) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The destructor does not run for a constructor that throws.
  const std::string log = read_log(dir_ / "log/error_log");
  // The log is read first because stop() removes the folder that holds it.
  stop();
  throw std::runtime_error("the private cupsd did not start:\n" + log);
}

PrivateCups::~PrivateCups() { stop(); }

// A second call does nothing, as cupsd_ and dir_ are reset. The server is waited for before the
// folder goes, so it cannot write there during the removal.
void PrivateCups::stop() {
  if (cupsd_ > 0) {
    kill(cupsd_, SIGTERM);
    int status = 0;
    waitpid(cupsd_, &status, 0);
    cupsd_ = -1;
  }
  // With an error code remove_all reports a file system failure without throwing, which matters
  // when the destructor is the caller.
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(dir_, ec);
  dir_.clear();
}

std::vector<std::pair<std::string, std::string>> PrivateCups::client_env() const {
  // HOME keeps the user's own lpoptions (a default printer) out of the test.
  return {{"CUPS_SERVER", (dir_ / "cups.sock").string()},
          {"HOME", dir_.string()}};
}

// The file is named after the scheme because CUPS picks the backend from the part of the device
// URI before the colon.
void PrivateCups::install_backend(const std::string& scheme, const std::string& script) {
  const fs::path path = dir_ / "bin/backend" / scheme;
  write_file(path, script);
  // Owned by root with no access for others: cupsd then runs it as root.
  chmod(path.c_str(), 0700);
}

ProcessResult PrivateCups::run_client(const std::string& program, std::vector<std::string> args) const {
  ProcessOptions options;
  options.args = std::move(args);
  options.env = client_env();
  options.unset = unset_env();
  return run_process(program, options);
}

void PrivateCups::add_capture_queue(const std::string& name, const fs::path& output) {
  const auto r = run_client("/usr/sbin/lpadmin",
                            {"-p", name, "-E", "-v", "capture:" + output.string(), "-m", "raw"});
  if (r.exit_code != 0) throw std::runtime_error("lpadmin failed: " + r.err);
}

void PrivateCups::add_unused_queue(const std::string& name, const std::string& device_uri) {
  install_backend(device_uri.substr(0, device_uri.find(':')), kIdleBackend);
  const auto r = run_client("/usr/sbin/lpadmin", {"-p", name, "-E", "-v", device_uri, "-m", "raw"});
  if (r.exit_code != 0) throw std::runtime_error("lpadmin failed: " + r.err);
}

void PrivateCups::add_pdf_queue(const std::string& name) {
  const fs::path backend = dir_ / "bin/backend/cups-pdf";
  // copy_file throws if the target exists, so this queue can be added once per server.
  fs::copy_file("/usr/lib/cups/backend/cups-pdf", backend);
  chmod(backend.c_str(), 0700);
  const auto r = run_client("/usr/sbin/lpadmin", {"-p", name, "-E", "-v", "cups-pdf:/", "-m",
                                                  "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"});
  if (r.exit_code != 0) throw std::runtime_error("lpadmin failed: " + r.err);
}

void PrivateCups::set_default(const std::string& name) {
  const auto r = run_client("/usr/sbin/lpadmin", {"-d", name});
  if (r.exit_code != 0) throw std::runtime_error("lpadmin -d failed: " + r.err);
}

bool wait_for_file(const fs::path& path, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last look after the deadline, so even a limit of zero checks once.
  return fs::exists(path);
}

}  // namespace vendaro::print_helper::test
