// Child processes on Windows: CreateProcessW with an explicit list of the
// handles the child inherits, so nothing but its standard streams crosses.
#include "platform/process.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/windows/wide_text.h"

namespace vendaro::platform {
namespace {

// The default argument is evaluated at the call, so last_error() belongs directly after the failed
// system call.
std::error_code last_error(DWORD code = GetLastError()) {
  return {static_cast<int>(code), std::system_category()};
}

// One argument, quoted so that CommandLineToArgvW gives it back unchanged.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  // An empty argument needs quotes as well, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  // Backslashes are counted first, because their meaning depends on what follows the run: the end,
  // a quote or another character.
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++backslashes;
      ++i;
    }
    if (i == arg.size()) {
      // Doubled: the closing quote must stay a quote.
      line.append(backslashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      // Doubled, plus one to escape the quote itself: one backslash before a quote becomes three
      // backslashes and the quote.
      line.append(backslashes * 2 + 1, L'\\');
      line += L'"';
    } else {
      // Before another character backslashes stand for themselves, so C:\My Files keeps its single
      // one.
      line.append(backslashes, L'\\');
      line += arg[i];
    }
  }
  line += L'"';
}

// The program's own name is split by other rules (no escapes): quote it whole.
void append_program(std::wstring& line, const std::wstring& program) {
  if (program.find_first_of(L" \t") == std::wstring::npos && !program.empty()) {
    line += program;
  } else {
    line += L'"';
    line += program;
    line += L'"';
  }
}

// False for a folder, and also when the attributes cannot be read.
bool is_file(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A bare name is looked up in the folders of PATH only (never the working
// folder, where anyone could have left a powershell.exe).
std::optional<std::wstring> find_on_path(const std::wstring& name) {
  // A name with a separator or a colon is already a path and goes back as it is, without a check
  // that it exists.
  if (name.find_first_of(L"\\/:") != std::wstring::npos) return name;
  DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring path(size, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(start, end - start);
    // Entries of PATH may be written in quotes, which are not part of the folder's name.
    folder.erase(std::remove(folder.begin(), folder.end(), L'"'), folder.end());
    // An empty entry, as after a closing semicolon, is skipped; joined with the name it would mean
    // the working folder.
    if (!folder.empty()) {
      if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
      // The name is tried exactly as given: no extension is added, so it has to carry its own.
      if (is_file(folder + name)) return folder + name;
    }
    start = end + 1;
  }
  return std::nullopt;
}

// Every handle made for a child starts out not inheritable: another
// thread's child (the webview's, say) must not take it. Only the child's
// own ends become inheritable, just before the child is created.
HANDLE open_null(bool for_reading) {
  return CreateFileW(L"NUL", for_reading ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

// Both values have to be ruled out: CreateFileW fails with INVALID_HANDLE_VALUE, while an unset
// handle is null.
bool valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// Owns the child's ends of the streams and closes them whenever spawn returns. After a successful
// start this is essential: while the parent still held a write end, reading the child's output
// would never come to an end.
struct Handles {
  std::array<HANDLE, 3> child{nullptr, nullptr, nullptr};
  ~Handles() {
    for (HANDLE h : child)
      if (valid(h)) CloseHandle(h);
  }
};

}  // namespace

// ---- Pipe ----

Pipe::Pipe(Pipe&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Pipe& Pipe::operator=(Pipe&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

Pipe::~Pipe() { close(); }

bool Pipe::is_open() const { return valid(handle_); }

// May be called repeatedly, as the handle is cleared after the first time.
void Pipe::close() {
  if (valid(handle_)) CloseHandle(handle_);
  handle_ = nullptr;
}

std::error_code Pipe::write_all(std::string_view bytes) {
  if (!is_open()) return last_error(ERROR_INVALID_HANDLE);
  while (!bytes.empty()) {
    // At most 1 MiB per call. A write blocks while the pipe is full, so this returns only once the
    // other side has taken enough of the data.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
    DWORD written = 0;
    if (!WriteFile(handle_, bytes.data(), chunk, &written, nullptr)) return last_error();
    bytes.remove_prefix(written);
  }
  return {};
}

std::error_code Pipe::read_to_end(std::string& out, std::size_t max_bytes) {
  if (!is_open()) return last_error(ERROR_INVALID_HANDLE);
  std::array<char, 65536> buffer;
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(handle_, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
      DWORD code = GetLastError();
      // All write ends are closed and the pipe is empty: the normal end of the stream, not an
      // error.
      if (code == ERROR_BROKEN_PIPE) return {};
      return last_error(code);
    }
    if (n == 0) return {};
    // Reading goes on to the end whatever `max_bytes` is, so the writer is not left stuck on a
    // full pipe.
    keep_within(out, buffer.data(), n, max_bytes);
  }
}

// Blocks until something arrives. Zero with `ec` clear means the stream has ended; zero with `ec`
// set means the read failed.
std::size_t Pipe::read_some(char* data, std::size_t size, std::error_code& ec) {
  ec.clear();
  if (!is_open()) {
    ec = last_error(ERROR_INVALID_HANDLE);
    return 0;
  }
  DWORD n = 0;
  if (!ReadFile(handle_, data, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20)), &n, nullptr)) {
    const DWORD code = GetLastError();
    if (code != ERROR_BROKEN_PIPE) ec = last_error(code);
    return 0;
  }
  return n;
}

// Anonymous pipes cannot be waited on: what is there is looked at every few
// milliseconds.
std::size_t Pipe::read_within(char* data, std::size_t size, std::chrono::milliseconds wait, bool& ended,
                              std::error_code& ec) {
  ec.clear();
  if (!is_open()) {
    ec = last_error(ERROR_INVALID_HANDLE);
    ended = true;
    return 0;
  }
  // A steady clock, so a change of the system time neither shortens nor stretches the wait. With a
  // wait of zero the pipe is still looked at once.
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    DWORD available = 0;
    // Peeking takes nothing out of the pipe and does not block, unlike ReadFile.
    if (!PeekNamedPipe(handle_, nullptr, 0, nullptr, &available, nullptr)) {
      const DWORD code = GetLastError();
      if (code != ERROR_BROKEN_PIPE) ec = last_error(code);
      ended = true;
      return 0;
    }
    if (available > 0) {
      // Asks for no more than is already there, so the read does not have to wait for data.
      const std::size_t n = read_some(data, std::min<std::size_t>(size, available), ec);
      if (n == 0) ended = true;
      return n;
    }
    const auto now = std::chrono::steady_clock::now();
    // Time is up with the stream still open: zero, no error, and `ended` untouched. As it is only
    // ever set to true here, the caller must start it as false.
    if (now >= until) return 0;
    // Sleeps 5 ms or what is left, if less. Rounding up turns 0.3 ms into 1 ms; rounded down it
    // would be Sleep(0), a busy loop until the limit.
    Sleep(static_cast<DWORD>(
        std::min<std::chrono::milliseconds::rep>(5, std::chrono::ceil<std::chrono::milliseconds>(until - now).count())));
  }
}

// ---- Child ----

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      process_(std::exchange(other.process_, nullptr)),
      reaped_(other.reaped_),
      status_(other.status_),
      in_(std::move(other.in_)),
      out_(std::move(other.out_)),
      err_(std::move(other.err_)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // Takes over the old process and pipes, and its destructor closes them at the end of this
    // block, once the new ones are in place.
    Child previous(std::move(*this));
    pid_ = std::exchange(other.pid_, -1);
    process_ = std::exchange(other.process_, nullptr);
    reaped_ = other.reaped_;
    status_ = other.status_;
    in_ = std::move(other.in_);
    out_ = std::move(other.out_);
    err_ = std::move(other.err_);
  }
  return *this;
}

// Neither ends the child nor waits for it. Closing the pipes does reach it: its input ends, and
// its writes to the output pipes fail.
Child::~Child() {
  in_.close();
  out_.close();
  err_.close();
  // Windows keeps no zombie: closing our handle lets the child run on alone.
  if (valid(process_)) CloseHandle(process_);
  process_ = nullptr;
}

// No value with `ec` clear means that the child is still running. Once it has ended, the status is
// kept and later calls return it without asking the system.
std::optional<ExitStatus> Child::try_wait(std::error_code& ec) {
  ec.clear();
  if (reaped_) return status_;
  DWORD waited = WaitForSingleObject(process_, 0);
  if (waited == WAIT_TIMEOUT) return std::nullopt;
  if (waited != WAIT_OBJECT_0) {
    ec = last_error();
    return std::nullopt;
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process_, &code)) {
    ec = last_error();
    return std::nullopt;
  }
  reaped_ = true;
  // Exit codes are unsigned on Windows, so a crash code such as 0xC0000005 appears here as
  // -1073741819.
  status_ = ExitStatus{static_cast<int>(code), false};
  return status_;
}

// Waits without a limit. Piped output has to be read first, or a child blocked on a full pipe
// would never end.
ExitStatus Child::wait(std::error_code& ec) {
  ec.clear();
  if (reaped_) return *status_;
  if (WaitForSingleObject(process_, INFINITE) != WAIT_OBJECT_0) {
    ec = last_error();
    return {};
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process_, &code)) {
    ec = last_error();
    return {};
  }
  reaped_ = true;
  status_ = ExitStatus{static_cast<int>(code), false};
  return *status_;
}

// There is no gentler way here: both calls end the process at once.
std::error_code Child::terminate() { return kill(); }

std::error_code Child::kill() {
  if (reaped_ || !valid(process_)) return {};
  // The child gets exit code 1. The call only starts the ending, so the status still has to come
  // from wait or try_wait.
  if (TerminateProcess(process_, 1)) return {};
  // Kept aside because GetExitCodeProcess may replace it, and the caller should learn why the
  // ending was refused.
  DWORD error = GetLastError();
  // Refused because it has just ended: that is what we wanted.
  DWORD code = 0;
  if (GetExitCodeProcess(process_, &code) && code != STILL_ACTIVE) return {};
  return last_error(error);
}

// ---- spawning ----

std::optional<Child> spawn(const std::filesystem::path& program, const SpawnOptions& options,
                           std::error_code& ec) {
  ec.clear();
  // Windows reads the path and the command line up to the first zero character, so one inside them
  // would silently cut them short.
  if (holds_nul(program, options)) {
    ec = last_error(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  std::wstring application = program.native();
  if (options.search_path) {
    auto found = find_on_path(application);
    if (!found) {
      ec = last_error(ERROR_FILE_NOT_FOUND);
      return std::nullopt;
    }
    application = *found;
  }

  // Both objects own what the loop below opens, so each early return closes the handles made so
  // far.
  Child child;
  Handles handles;
  const Stdio modes[3] = {options.in, options.out, options.err};
  const DWORD std_ids[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  Pipe* parent_ends[3] = {&child.in_, &child.out_, &child.err_};
  for (int stream = 0; stream < 3; ++stream) {
    const bool child_reads = stream == 0;
    HANDLE& mine = handles.child[stream];
    switch (modes[stream]) {
      case Stdio::null:
        mine = open_null(child_reads);
        break;
      case Stdio::inherit: {
        // This handle belongs to the whole program. Only a duplicate goes into `handles`, which
        // closes it later, and only the duplicate is made inheritable.
        HANDLE ours = GetStdHandle(std_ids[stream]);
        if (valid(ours) && !DuplicateHandle(GetCurrentProcess(), ours, GetCurrentProcess(), &mine,
                                            0, FALSE, DUPLICATE_SAME_ACCESS))
          mine = nullptr;
        // A program without a console has no stream to pass on.
        if (!valid(mine)) mine = open_null(child_reads);
        break;
      }
      case Stdio::pipe: {
        HANDLE read_end = nullptr, write_end = nullptr;
        if (!CreatePipe(&read_end, &write_end, nullptr, 0)) {
          ec = last_error();
          return std::nullopt;
        }
        // The child reads from its standard input and writes to the other two, so it gets the read
        // end for stream 0 and the write end for streams 1 and 2. The parent keeps the opposite
        // end.
        mine = child_reads ? read_end : write_end;
        *parent_ends[stream] = Pipe(child_reads ? write_end : read_end);
        break;
      }
    }
    if (!valid(mine)) {
      ec = last_error();
      return std::nullopt;
    }
  }

  // Exactly these handles are inherited, whatever else is inheritable.
  std::vector<HANDLE> inherit_list;
  for (HANDLE h : handles.child)
    if (std::find(inherit_list.begin(), inherit_list.end(), h) == inherit_list.end())
      inherit_list.push_back(h);
  SIZE_T attribute_size = 0;
  // Expected to fail: it only reports how many bytes the list needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attribute_size);
  std::vector<char> attribute_buffer(attribute_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_buffer.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &attribute_size)) {
    ec = last_error();
    return std::nullopt;
  }
  // Declared after the buffer and the handle list, so it is destroyed before them, while the
  // memory the attribute list refers to is still valid.
  struct AttributeGuard {
    LPPROC_THREAD_ATTRIBUTE_LIST list;
    ~AttributeGuard() { DeleteProcThreadAttributeList(list); }
  } attribute_guard{attributes};
  // The attribute list keeps the pointer and does not copy the handles, so `inherit_list` must not
  // change or go away before the child is created.
  if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                 inherit_list.data(), inherit_list.size() * sizeof(HANDLE), nullptr,
                                 nullptr)) {
    ec = last_error();
    return std::nullopt;
  }

  STARTUPINFOEXW startup{};
  // The size of the extended structure; with the plain one the attribute list would not be seen.
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handles.child[0];
  startup.StartupInfo.hStdOutput = handles.child[1];
  startup.StartupInfo.hStdError = handles.child[2];
  startup.lpAttributeList = attributes;

  std::wstring command_line;
  // The child sees the program's name as the caller gave it, while `application` holds the path
  // that was found and is really started.
  append_program(command_line, program.native());
  for (const auto& arg : options.args) {
    command_line += L' ';
    append_quoted(command_line, windows::wide(arg));
  }

  // EXTENDED_STARTUPINFO_PRESENT carries the inherited-handle list.
  DWORD flags = EXTENDED_STARTUPINFO_PRESENT;
  // A detached child gets no console and a process group of its own; otherwise a console program
  // runs without showing a window.
  flags |= options.detached ? (DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP) : CREATE_NO_WINDOW;
  std::wstring working_dir;
  if (options.working_dir && !options.working_dir->empty()) working_dir = options.working_dir->native();

  // The list takes inheritable handles only; they close once the child has them.
  for (HANDLE h : inherit_list) {
    if (!SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
      ec = last_error();
      return std::nullopt;
    }
  }
  PROCESS_INFORMATION info{};
  // Inheritance has to be on (TRUE) for the handle list to work. The command line is passed as a
  // writable buffer, because CreateProcessW may modify it.
  if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                      nullptr, working_dir.empty() ? nullptr : working_dir.c_str(),
                      &startup.StartupInfo, &info)) {
    ec = last_error();
    return std::nullopt;
  }
  // Closing the handle does not stop the thread; only the process handle is needed later.
  CloseHandle(info.hThread);
  child.process_ = info.hProcess;
  child.pid_ = static_cast<long>(info.dwProcessId);
  return child;
}

std::optional<Completed> run_to_completion(const std::filesystem::path& program,
                                           const SpawnOptions& options, std::error_code& ec) {
  SpawnOptions piped = options;
  // These three replace what the caller chose, since both outputs are collected and the child gets
  // no input.
  piped.in = Stdio::null;
  piped.out = Stdio::pipe;
  piped.err = Stdio::pipe;
  auto child = spawn(program, piped, ec);
  if (!child) return std::nullopt;

  Completed done;
  // Standard error on a thread of its own so neither pipe can fill up and stall the child.
  std::error_code err_ec;
  std::thread err_reader([&] { err_ec = child->stderr_pipe().read_to_end(done.err); });
  std::error_code out_ec = child->stdout_pipe().read_to_end(done.out);
  // Joined before anything can return, because the thread writes to `done` and `err_ec` on this
  // stack.
  err_reader.join();
  if (out_ec || err_ec) {
    ec = out_ec ? out_ec : err_ec;
    return std::nullopt;
  }
  // Waits only after both streams have ended, so the child cannot be stuck on unread output.
  done.status = child->wait(ec);
  if (ec) return std::nullopt;
  return done;
}

// The result tells only whether the process could be created. `child` is destroyed on return,
// which closes the handle and leaves the process running.
std::error_code spawn_detached(const std::filesystem::path& program, SpawnOptions options) {
  options.in = options.out = options.err = Stdio::null;
  options.detached = true;
  std::error_code ec;
  auto child = spawn(program, options, ec);
  return ec;
}

}  // namespace vendaro::platform
