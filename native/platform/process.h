#pragma once
// Child processes: every argument reaches the child as one word, nothing goes
// through a shell, and a child inherits no descriptor or handle of ours but
// the standard streams we hand it.
//
// Failures come back as std::error_code (system category); os_error_text(ec)
// gives the display text "{message} (os error {code})".
//
// A child fed on standard input and read on another thread, with a limit:
//   SpawnOptions o{.args = {"print", name}, .in = Stdio::pipe, .out = Stdio::pipe};
//   auto child = spawn(helper, o, ec);            // nothing + ec: not started
//   std::thread reader([p = std::move(child->stdout_pipe()), &text]() mutable {
//     p.read_to_end(text); });
//   child->stdin_pipe().write_all(ticket);        // errors may be ignored
//   child->stdin_pipe().close();
//   while (!(status = child->try_wait(ec)) && !ec) {
//     if (past_deadline) { child->kill(); child->wait(ec); break; }
//     std::this_thread::sleep_for(25ms);
//   }
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace vendaro::platform {

// What one standard stream of the child is connected to.
enum class Stdio {
  null,     // the null device
  inherit,  // the same stream as ours
  pipe,     // a pipe whose other end the parent holds
};

struct SpawnOptions {
  // Words after the program name (the program's own name is added as argv[0]).
  std::vector<std::string> args;
  // Look a bare program name up on the program search path (PATH).
  bool search_path = false;
  Stdio in = Stdio::null;
  Stdio out = Stdio::null;
  Stdio err = Stdio::null;
  // Working folder of the child; ours when empty.
  std::optional<std::filesystem::path> working_dir;
  // Own session and process group, detached from our terminal / console
  // (Windows: DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP; otherwise children
  // get CREATE_NO_WINDOW there).
  bool detached = false;
};

// How a child ended.
struct ExitStatus {
  int code = 0;         // exit code; the signal number when `signalled`
  bool signalled = false;
  bool success() const { return !signalled && code == 0; }
};

// The parent's end of one pipe. Move-only; closes on destruction.
class Pipe {
 public:
#ifdef _WIN32
  using Native = void*;  // HANDLE
#else
  using Native = int;
#endif
  Pipe() = default;
  explicit Pipe(Native handle) : handle_(handle) {}
  Pipe(Pipe&& other) noexcept;
  Pipe& operator=(Pipe&& other) noexcept;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe();

  bool is_open() const;
  void close();

  // Writes all bytes, repeating interrupted writes. A reader that has gone
  // gives an error (EPIPE / ERROR_NO_DATA), never a signal.
  std::error_code write_all(std::string_view bytes);
  // Reads until the end of the stream and appends to `out`, at most
  // `max_bytes` of it: the rest is read and dropped, so the writer never
  // stalls. On a read error what came before it stays in `out`. A broken
  // pipe counts as the end.
  std::error_code read_to_end(std::string& out, std::size_t max_bytes = SIZE_MAX);
  // Waits for some bytes and reads at most `size` of them: how many, 0 at
  // the end of the stream (a broken pipe too) or on a read error (in `ec`).
  std::size_t read_some(char* data, std::size_t size, std::error_code& ec);
  // Reads at most `size` bytes that are there or come within `wait`: how
  // many, 0 when none came. `ended` is set at the end of the stream (a
  // broken pipe too) and on a read error (in `ec`).
  std::size_t read_within(char* data, std::size_t size, std::chrono::milliseconds wait, bool& ended,
                          std::error_code& ec);

  Native native() const { return handle_; }

 private:
#ifdef _WIN32
  Native handle_ = nullptr;
#else
  Native handle_ = -1;
#endif
};

// A running child. Move-only. Dropping a child that was not waited for
// neither ends nor abandons it: it runs on and is reaped in the background.
class Child {
 public:
  Child() = default;
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  // Parent ends of the pipes asked for in SpawnOptions (closed Pipe otherwise).
  // Take them out to hand them to another thread or to close them.
  Pipe& stdin_pipe() { return in_; }
  Pipe& stdout_pipe() { return out_; }
  Pipe& stderr_pipe() { return err_; }

  // Without blocking: the exit status when the child has ended, else nothing.
  std::optional<ExitStatus> try_wait(std::error_code& ec);
  // Blocks until the child ends.
  ExitStatus wait(std::error_code& ec);
  // Asks the child to stop (SIGTERM; on Windows the same as kill()).
  std::error_code terminate();
  // Ends the child at once (SIGKILL; on Windows TerminateProcess with exit
  // code 1). A child that has already ended is not an error.
  std::error_code kill();

  long pid() const { return pid_; }

 private:
  friend std::optional<Child> spawn(const std::filesystem::path&, const SpawnOptions&,
                                    std::error_code&);
  long pid_ = -1;
#ifdef _WIN32
  void* process_ = nullptr;  // HANDLE
#endif
  bool reaped_ = false;
  std::optional<ExitStatus> status_;
  Pipe in_, out_, err_;
};

// Starts `program` with the options. Nothing when it cannot be started; `ec`
// then holds the reason (a missing program gives ENOENT / ERROR_FILE_NOT_FOUND).
// A NUL byte in the program, a word or the working folder would reach the
// system cut short there: such a start is refused (invalid argument).
std::optional<Child> spawn(const std::filesystem::path& program, const SpawnOptions& options,
                           std::error_code& ec);

// Appends what of `bytes` still fits within `max_bytes` of `out`.
inline void keep_within(std::string& out, const char* bytes, std::size_t size, std::size_t max_bytes) {
  if (out.size() < max_bytes) out.append(bytes, size < max_bytes - out.size() ? size : max_bytes - out.size());
}

// Whether any text of the start holds a NUL byte.
inline bool holds_nul(const std::filesystem::path& program, const SpawnOptions& options) {
  const auto nul_in = [](const auto& text) {
    return text.find(typename std::remove_cvref_t<decltype(text)>::value_type{}) != text.npos;
  };
  if (nul_in(program.native())) return true;
  if (options.working_dir && nul_in(options.working_dir->native())) return true;
  for (const auto& word : options.args)
    if (nul_in(word)) return true;
  return false;
}

struct Completed {
  ExitStatus status;
  std::string out;  // everything the child wrote on standard output
  std::string err;  // and on standard error
};

// Runs the program with standard input on the null device, reads standard
// output and standard error to their ends, then waits for it. No time limit.
// options.in/out/err are ignored.
std::optional<Completed> run_to_completion(const std::filesystem::path& program,
                                           const SpawnOptions& options, std::error_code& ec);

// Starts the program detached: null standard streams, own process group and
// session, not waited for by the caller (its exit status is collected in the
// background so it leaves no zombie). options.in/out/err/detached are ignored.
std::error_code spawn_detached(const std::filesystem::path& program, SpawnOptions options);

}  // namespace vendaro::platform
