#include "printing/helper_runner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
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

// What the helper wrote, read while it runs on the calling thread (so a
// helper that writes much never stalls on a full pipe) and closed when the
// call ends: a child of the helper that inherited the output (a printer
// driver's status program) may keep it open long after the helper answered.
struct HelperOutput {
  platform::Pipe pipe;
  std::string text;
  bool ended = false;

  // Reads what is there or comes within `wait`; whether anything came.
  bool read_for(Clock::duration wait) {
    if (ended) return false;
    std::array<char, 65536> chunk;
    std::error_code ec;  // a read error keeps what came before it
    const std::size_t n = pipe.read_within(chunk.data(), chunk.size(),
                                           std::chrono::ceil<std::chrono::milliseconds>(wait), ended, ec);
    platform::keep_within(text, chunk.data(), n, MAX_HELPER_OUTPUT_BYTES);
    return n > 0;
  }
};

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
  HelperOutput output{.pipe = std::move(child->stdout_pipe()), .text = {}};
  if (auto error = write_helper_input(std::move(child->stdin_pipe()), input)) {
    (void)child->kill();
    (void)child->wait(ec);
    return start_failure(*error);
  }

  for (;;) {
    auto status = child->try_wait(ec);
    if (ec) return failure("The printing helper stopped: " + platform::os_error_text(ec));
    if (status) break;
    const auto now = Clock::now();
    if (now >= deadline) {
      (void)child->kill();  // a child that has just ended is fine too
      (void)child->wait(ec);
      return failure(HELPER_TIMED_OUT);
    }
    const auto wait = std::min<Clock::duration>(HELPER_POLL_INTERVAL, deadline - now);
    if (output.ended)
      std::this_thread::sleep_for(wait);
    else
      (void)output.read_for(wait);
  }
  // The exit code says nothing: the answer line alone decides. The helper
  // has written all it will, so its answer is in the pipe already: what is
  // there is read, and a child of the helper that holds the output without
  // writing costs at most the grace.
  const auto grace_end = Clock::now() + HELPER_OUTPUT_GRACE;
  while (!output.ended) {
    const auto left = grace_end - Clock::now();
    if (left <= Clock::duration::zero() || !output.read_for(left)) break;
  }
  return read_helper_answer(output.text);
}

}  // namespace vendaro::printing
