#include "printing/helper_runner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/os_error.h"
#include "platform/process.h"

namespace vendaro::printing {

namespace {

using Clock = std::chrono::steady_clock;

// The helper answers with one short line; more than this is not read.
constexpr std::size_t MAX_HELPER_OUTPUT_BYTES = 1 << 20;

HelperFailure failure(std::string sentence) { return HelperFailure{std::move(sentence)}; }

HelperFailure start_failure(const std::string& os_error) {
  return failure("Could not start the printing helper: " + os_error);
}

// What the helper wrote so far. Shared with the reader thread: a child of
// the helper that inherited the output (a printer driver's status program)
// may keep it open long after the helper answered and ended.
struct HelperOutput {
  std::mutex mutex;
  std::condition_variable ended_signal;
  std::string text;
  bool ended = false;
};

// Collects the helper's standard output on a thread of its own, so a helper
// that writes much can never stall on a full pipe. The thread owns the pipe
// and ends by itself when the output closes; nobody has to join it.
std::shared_ptr<HelperOutput> read_helper_output(platform::Pipe out) {
  auto output = std::make_shared<HelperOutput>();
  const auto read = [output](platform::Pipe pipe) {
    std::array<char, 65536> chunk;
    std::error_code ec;
    // A read error keeps what came before it.
    while (const std::size_t n = pipe.read_some(chunk.data(), chunk.size(), ec)) {
      std::lock_guard lock(output->mutex);
      platform::keep_within(output->text, chunk.data(), n, MAX_HELPER_OUTPUT_BYTES);
    }
    pipe.close();
    std::lock_guard lock(output->mutex);
    output->ended = true;
    output->ended_signal.notify_all();
  };
  try {
    std::thread(read, std::move(out)).detach();
  } catch (const std::system_error&) {
    // No thread: nothing is read, which reads as empty output.
    output->ended = true;
  }
  return output;
}

// Hands the input to the helper and closes its standard input. A thread of
// its own, so a helper that never reads cannot hold the time limit off;
// without one the system's text why. Write errors (the helper has already
// ended) only end the writing.
std::optional<std::string> write_helper_input(platform::Pipe in, const std::optional<std::string>& input) {
  if (!input || input->empty()) return std::nullopt;  // `in` closes here: the helper sees the end at once
  auto pipe = std::make_shared<platform::Pipe>(std::move(in));
  auto bytes = std::make_shared<const std::string>(*input);
  try {
    std::thread([pipe, bytes] {
      (void)pipe->write_all(*bytes);
      pipe->close();
    }).detach();
  } catch (const std::system_error& e) {
    return platform::os_error_text(e.code().value());
  }
  return std::nullopt;
}

// The whole output, or what came of it by `until`.
std::string output_text(HelperOutput& output, Clock::time_point until) {
  std::unique_lock lock(output.mutex);
  output.ended_signal.wait_until(lock, until, [&] { return output.ended; });
  return output.text;
}

}  // namespace

HelperResult PrintHelper::run_helper_process(const std::vector<std::string>& args,
                                             const std::optional<std::string>& input) const {
  // A word with a NUL byte would reach the helper cut short: refuse it.
  for (const auto& word : args)
    if (word.find('\0') != std::string::npos)
      return start_failure(platform::os_error_text(EINVAL));

  platform::SpawnOptions options;
  options.args = args;
  options.in = platform::Stdio::pipe;
  options.out = platform::Stdio::pipe;
  options.err = platform::Stdio::null;
  std::error_code ec;
  auto child = platform::spawn(path_, options, ec);
  if (!child) return start_failure(platform::os_error_text(ec));

  // The limit also covers handing over the input.
  const auto deadline = Clock::now() + timeout_;
  auto reader = read_helper_output(std::move(child->stdout_pipe()));
  if (auto error = write_helper_input(std::move(child->stdin_pipe()), input)) {
    (void)child->kill();
    (void)child->wait(ec);
    return start_failure(*error);
  }

  for (;;) {
    auto status = child->try_wait(ec);
    if (ec) return failure("The printing helper stopped: " + platform::os_error_text(ec));
    if (status) break;
    if (Clock::now() >= deadline) {
      (void)child->kill();  // a child that has just ended is fine too
      (void)child->wait(ec);
      // The reader ends on its own once the output closes.
      return failure(HELPER_TIMED_OUT);
    }
    std::this_thread::sleep_for(HELPER_POLL_INTERVAL);
  }
  // The exit code says nothing: the answer line alone decides. The helper
  // has written all it will; the wait for the end of its output stops at
  // the deadline (a moment later when it ended just before, so what is
  // still in the pipe is read).
  const auto until = std::max(deadline, Clock::now() + HELPER_POLL_INTERVAL);
  return read_helper_answer(output_text(*reader, until));
}

}  // namespace vendaro::printing
