/*
 * Starts child programs through posix_spawn and gives the parent its ends of their standard
 * streams. `spawn` builds a list of steps that the new process carries out in order, starts it,
 * and returns a Child holding the pid and pipes. Pipe owns one descriptor and Child owns one
 * unreaped pid; both use -1 for nothing owned, so a moved-from object does nothing when destroyed.
 * `run_to_completion` and `spawn_detached` are built on `spawn`. A child's status can be collected
 * from the system once, so Child keeps it, and a Child dropped earlier leaves the collecting to a
 * background thread.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>
#include <utility>

extern char** environ;

namespace vendaro::platform {
namespace {

// The default argument is read at the call, so call this before anything else can change errno.
// Functions that return their error number instead of setting errno pass it in.
std::error_code errno_code(int code = errno) { return {code, std::system_category()}; }

// Descriptors 0-2 are about to be replaced in the child; a pipe end that
// landed there (our own standard stream was closed) is moved out of the way.
int keep_above_stdio(int fd) {
  if (fd > 2) return fd;
  // Takes the lowest free descriptor from 3 up: an end that landed on 1 may become 5. A failure
  // gives -1, which make_pipe checks for.
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

// Both ends close-on-exec; the child gets its end through dup2 only.
std::error_code make_pipe(int& read_end, int& write_end) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno_code();
  read_end = keep_above_stdio(fds[0]);
  write_end = keep_above_stdio(fds[1]);
  // Moving one end can fail while the other succeeded, so the surviving end is closed here and the
  // caller never owns half a pipe.
  if (read_end < 0 || write_end < 0) {
    auto ec = errno_code();
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
    return ec;
  }
  return {};
}

// Turns the packed status from waitpid into a code. On Linux an exit with 3 arrives as 0x0300 and
// gives {3, false}; a death by SIGKILL arrives as 9 and gives {9, true}.
ExitStatus decode(int raw) {
  if (WIFSIGNALED(raw)) return {WTERMSIG(raw), true};
  return {WEXITSTATUS(raw), false};
}

// Collects a child nobody waits for, so it leaves no zombie behind.
void reap_in_background(pid_t pid) {
  // The std::thread constructor throws when no thread can be started. The destructor of Child
  // calls this, so the exception must not get out.
  try {
    std::thread([pid] {
      int raw;
      while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the zombie stays until we exit.
  }
}

// Frees the action list on each way out of `spawn`, including the early returns. SpawnAttr does
// the same for the attributes.
struct FileActions {
  posix_spawn_file_actions_t value;
  FileActions() { posix_spawn_file_actions_init(&value); }
  ~FileActions() { posix_spawn_file_actions_destroy(&value); }
};

struct SpawnAttr {
  posix_spawnattr_t value;
  SpawnAttr() { posix_spawnattr_init(&value); }
  ~SpawnAttr() { posix_spawnattr_destroy(&value); }
};

}  // namespace

// ---- Pipe ----

Pipe::Pipe(Pipe&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

// Closes the pipe held so far before taking the other one, since its descriptor would otherwise
// leak. The self check keeps `p = std::move(p)` from closing its own descriptor.
Pipe& Pipe::operator=(Pipe&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

Pipe::~Pipe() { close(); }

bool Pipe::is_open() const { return handle_ >= 0; }

void Pipe::close() {
  if (handle_ >= 0) ::close(handle_);
  // Forgetting the number makes a second close harmless. The system may soon give the same number
  // to another file, which must not be closed by mistake.
  handle_ = -1;
}

std::error_code Pipe::write_all(std::string_view bytes) {
  if (handle_ < 0) return errno_code(EBADF);
  // A write to a pipe whose reader has gone raises SIGPIPE, which would end
  // the whole program. Block it on this thread and swallow the one we caused.
  sigset_t pipe_set, old_mask, pending;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_mask);
  sigpending(&pending);
  // A SIGPIPE that was pending before we wrote belongs to someone else and must stay pending.
  const bool already_pending = sigismember(&pending, SIGPIPE) == 1;

  std::error_code result;
  while (!bytes.empty()) {
    ssize_t n = ::write(handle_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      result = errno_code();
      break;
    }
    // A write may take only part of the data: if 65536 of 100000 bytes went out, the next round
    // offers the remaining 34464.
    bytes.remove_prefix(static_cast<size_t>(n));
  }

  // Must happen while SIGPIPE is still blocked, because restoring the mask would deliver it. The
  // zero timeout returns at once when none is pending, as when the program ignores SIGPIPE.
  if (result.value() == EPIPE && !already_pending) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_set, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return result;
}

std::error_code Pipe::read_to_end(std::string& out, std::size_t max_bytes) {
  if (handle_ < 0) return errno_code(EBADF);
  std::array<char, 65536> buffer;
  for (;;) {
    ssize_t n = ::read(handle_, buffer.data(), buffer.size());
    if (n > 0) {
      // The limit counts what `out` already held. With a limit of 100 and 90 bytes present, a read
      // of 30 adds 10 and drops 20, and the loop reads on to the end.
      keep_within(out, buffer.data(), static_cast<size_t>(n), max_bytes);
    } else if (n == 0) {
      return {};
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EPIPE) {
      return {};
    } else {
      return errno_code();
    }
  }
}

std::size_t Pipe::read_some(char* data, std::size_t size, std::error_code& ec) {
  ec.clear();
  if (handle_ < 0) {
    ec = errno_code(EBADF);
    return 0;
  }
  for (;;) {
    const ssize_t n = ::read(handle_, data, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno != EPIPE) ec = errno_code();
    return 0;
  }
}

// Polls until a fixed deadline, then leaves the read to read_some. `ended` is only ever set, so
// the caller must start it at false. `size` must be above zero: a read of no bytes returns 0 and
// would pass for the end of the stream.
std::size_t Pipe::read_within(char* data, std::size_t size, std::chrono::milliseconds wait, bool& ended,
                              std::error_code& ec) {
  ec.clear();
  if (handle_ < 0) {
    ec = errno_code(EBADF);
    ended = true;
    return 0;
  }
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Measured afresh each round, so interruptions don't lengthen the wait. Rounding up turns a
    // remaining 0.4 ms into 1; rounding down would make it 0 and give up early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd watch{handle_, POLLIN, 0};
    // A negative timeout makes poll wait forever, so a deadline already past becomes 0, which
    // still picks up bytes that are there.
    const int ready = ::poll(&watch, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      ec = errno_code();
      ended = true;
      return 0;
    }
    if (ready == 0) return 0;
    // poll also reports a hang-up as ready, so this read may return 0; that is how the end of the
    // stream is noticed.
    const std::size_t n = read_some(data, size, ec);
    if (n == 0) ended = true;
    return n;
  }
}

// ---- Child ----

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      reaped_(other.reaped_),
      status_(other.status_),
      in_(std::move(other.in_)),
      out_(std::move(other.out_)),
      err_(std::move(other.err_)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // Takes over our pid and pipes and is destroyed at the end of this block, which closes the
    // pipes and has an unreaped child collected in the background.
    Child previous(std::move(*this));  // let go of our own child first
    pid_ = std::exchange(other.pid_, -1);
    reaped_ = other.reaped_;
    status_ = other.status_;
    in_ = std::move(other.in_);
    out_ = std::move(other.out_);
    err_ = std::move(other.err_);
  }
  return *this;
}

Child::~Child() {
  // The pipes close before the reaper starts, so a child reading its standard input to the end can
  // see that end and finish.
  in_.close();
  out_.close();
  err_.close();
  if (pid_ > 0 && !reaped_) reap_in_background(static_cast<pid_t>(pid_));
  pid_ = -1;
}

std::optional<ExitStatus> Child::try_wait(std::error_code& ec) {
  ec.clear();
  // The system forgets a child once its status is collected; a second waitpid would fail, so the
  // kept status answers.
  if (reaped_) return status_;
  int raw = 0;
  for (;;) {
    pid_t r = waitpid(static_cast<pid_t>(pid_), &raw, WNOHANG);
    if (r == 0) return std::nullopt;
    if (r > 0) break;
    if (errno == EINTR) continue;
    ec = errno_code();
    return std::nullopt;
  }
  reaped_ = true;
  status_ = decode(raw);
  return status_;
}

ExitStatus Child::wait(std::error_code& ec) {
  ec.clear();
  if (reaped_) return *status_;
  int raw = 0;
  while (waitpid(static_cast<pid_t>(pid_), &raw, 0) < 0) {
    if (errno == EINTR) continue;
    ec = errno_code();
    return {};
  }
  reaped_ = true;
  status_ = decode(raw);
  return *status_;
}

std::error_code Child::terminate() {
  // After reaping, the system may give the pid to an unrelated process, and kill with -1 would
  // signal every process we are allowed to signal. Both cases return before the call.
  if (reaped_ || pid_ <= 0) return {};
  if (::kill(static_cast<pid_t>(pid_), SIGTERM) != 0 && errno != ESRCH) return errno_code();
  return {};
}

std::error_code Child::kill() {
  if (reaped_ || pid_ <= 0) return {};
  if (::kill(static_cast<pid_t>(pid_), SIGKILL) != 0 && errno != ESRCH) return errno_code();
  return {};
}

// ---- spawning ----

std::optional<Child> spawn(const std::filesystem::path& program, const SpawnOptions& options,
                           std::error_code& ec) {
  ec.clear();
  if (holds_nul(program, options)) {
    ec = errno_code(EINVAL);
    return std::nullopt;
  }
  Child child;
  // Child-side ends, closed in the parent once the child has started.
  int child_ends[3] = {-1, -1, -1};
  // Resets each entry to -1, so calling it again closes nothing twice.
  auto close_child_ends = [&] {
    for (int& fd : child_ends) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  };

  FileActions actions;
  const Stdio modes[3] = {options.in, options.out, options.err};
  Pipe* parent_ends[3] = {&child.in_, &child.out_, &child.err_};
  for (int stream = 0; stream < 3; ++stream) {
    switch (modes[stream]) {
      // No action is needed: descriptors 0-2 pass to the child as they are, and the closing step
      // below starts at 3.
      case Stdio::inherit:
        break;
      case Stdio::null: {
        int flags = stream == 0 ? O_RDONLY : O_WRONLY;
        posix_spawn_file_actions_addopen(&actions.value, stream, "/dev/null", flags, 0);
        break;
      }
      case Stdio::pipe: {
        int read_end, write_end;
        if (auto e = make_pipe(read_end, write_end)) {
          close_child_ends();
          ec = e;
          return std::nullopt;
        }
        const bool child_reads = stream == 0;
        child_ends[stream] = child_reads ? read_end : write_end;
        *parent_ends[stream] = Pipe(child_reads ? write_end : read_end);
        // Runs in the child before descriptors from 3 up are closed. The source is above 2 thanks
        // to make_pipe, so setting up one stream cannot overwrite the pipe end meant for another.
        posix_spawn_file_actions_adddup2(&actions.value, child_ends[stream], stream);
        break;
      }
    }
  }
  // Nothing else crosses over, whether or not its opener asked for O_CLOEXEC.
  posix_spawn_file_actions_addclosefrom_np(&actions.value, 3);
  if (options.working_dir && !options.working_dir->empty())
    posix_spawn_file_actions_addchdir_np(&actions.value, options.working_dir->c_str());

  SpawnAttr attr;
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.detached) flags |= POSIX_SPAWN_SETSID;
  // The mask and default set below take effect only because their flags are set here.
  posix_spawnattr_setflags(&attr.value, flags);
  sigset_t empty, defaults;
  sigemptyset(&empty);
  // The child would otherwise start with the signals blocked that the calling thread has blocked.
  posix_spawnattr_setsigmask(&attr.value, &empty);
  // An ignored SIGPIPE would be inherited through exec.
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr.value, &defaults);

  // The child changes folder before the program is found: a relative path
  // names a file in our working folder, as it does on Windows.
  std::filesystem::path file = program;
  const bool names_a_path = program.native().find('/') != std::string::npos;
  // With us in /home/a and the child's folder /srv, `bin/tool` becomes /home/a/bin/tool. A bare
  // `tool` stays as it is when PATH is to be searched. argv[0] keeps the program as the caller
  // wrote it.
  if (options.working_dir && (names_a_path || !options.search_path) && program.is_relative()) {
    std::error_code absolute_ec;
    auto absolute = std::filesystem::absolute(program, absolute_ec);
    if (!absolute_ec) file = absolute;
  }

  std::vector<std::string> words;
  words.reserve(options.args.size() + 1);
  words.push_back(program.native());
  words.insert(words.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // The pointers lead into the strings of `words`, so `words` must not change from here until the
  // spawn call returns.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  int rc = options.search_path
               ? posix_spawnp(&pid, file.c_str(), &actions.value, &attr.value, argv.data(), environ)
               : posix_spawn(&pid, file.c_str(), &actions.value, &attr.value, argv.data(), environ);
  // While we hold a write end, reading the child's output would never reach its end. This is
  // needed after a failed start too.
  close_child_ends();
  // These calls return the error number and leave pid unusable on failure, so errno is not
  // consulted.
  if (rc != 0) {
    ec = errno_code(rc);
    return std::nullopt;  // `child` holds no pid: its pipes just close
  }
  child.pid_ = pid;
  return child;
}

std::optional<Completed> run_to_completion(const std::filesystem::path& program,
                                           const SpawnOptions& options, std::error_code& ec) {
  SpawnOptions piped = options;
  piped.in = Stdio::null;
  piped.out = Stdio::pipe;
  piped.err = Stdio::pipe;
  auto child = spawn(program, piped, ec);
  if (!child) return std::nullopt;

  Completed done;
  // Both streams at once, so a child that fills one pipe while we wait on the
  // other cannot stall.
  Pipe* pipes[2] = {&child->stdout_pipe(), &child->stderr_pipe()};
  std::string* sinks[2] = {&done.out, &done.err};
  std::array<char, 65536> buffer;
  while (pipes[0]->is_open() || pipes[1]->is_open()) {
    pollfd fds[2];
    nfds_t count = 0;
    int which[2];
    for (int i = 0; i < 2; ++i) {
      if (!pipes[i]->is_open()) continue;
      // Open pipes are packed to the front. Once standard output is closed, fds[0] is standard
      // error and which[0] is 1, leading back to the right pipe and sink.
      fds[count] = {pipes[i]->native(), POLLIN, 0};
      which[count++] = i;
    }
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      ec = errno_code();
      return std::nullopt;
    }
    for (nfds_t k = 0; k < count; ++k) {
      if (fds[k].revents == 0) continue;
      Pipe& pipe = *pipes[which[k]];
      // One read for each ready descriptor: a second could block while the other pipe fills up.
      ssize_t n = ::read(pipe.native(), buffer.data(), buffer.size());
      if (n > 0) {
        sinks[which[k]]->append(buffer.data(), static_cast<size_t>(n));
      } else if (n == 0 || errno == EPIPE) {
        pipe.close();
      } else if (errno != EINTR && errno != EAGAIN) {
        ec = errno_code();
        return std::nullopt;
      }
    }
  }
  // The streams can end before the child does, so this may still block.
  done.status = child->wait(ec);
  if (ec) return std::nullopt;
  return done;
}

std::error_code spawn_detached(const std::filesystem::path& program, SpawnOptions options) {
  options.in = options.out = options.err = Stdio::null;
  options.detached = true;
  std::error_code ec;
  // Dropping the child hands it to a background reaper.
  auto child = spawn(program, options, ec);
  return ec;
}

}  // namespace vendaro::platform
