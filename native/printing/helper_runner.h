#pragma once
// The desktop side of the print helper exchange: start ovo-print once per
// action with its words and input, watch it under a time limit, and read the
// one JSON answer line it prints.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendaro::printing {

inline constexpr std::chrono::milliseconds HELPER_TIMEOUT{45'000};
inline constexpr std::chrono::milliseconds HELPER_POLL_INTERVAL{25};
// After the helper has ended: how long its output is still read while a
// child of it holds the output open.
inline constexpr std::chrono::milliseconds HELPER_OUTPUT_GRACE{250};

// A failed helper run: one finished sentence for the user.
struct HelperFailure {
  std::string sentence;
  bool operator==(const HelperFailure&) const = default;
};

// The helper's JSON answer, or why there is none.
using HelperResult = std::variant<nlohmann::json, HelperFailure>;

// The print helper program found at relay start. Immutable; shared by the
// relay state and every job that runs it.
class PrintHelper {
 public:
  explicit PrintHelper(std::filesystem::path path, std::chrono::milliseconds timeout = HELPER_TIMEOUT)
      : path_(std::move(path)), timeout_(timeout) {}
  virtual ~PrintHelper() = default;
  PrintHelper(const PrintHelper&) = delete;
  PrintHelper& operator=(const PrintHelper&) = delete;

  // Runs the helper once. Blocks for the whole run (at most the time limit
  // plus the time to end the child, or the output grace once it ended):
  // call it on a blocking worker only. Nothing of the run is left behind
  // but the thread handing over the input while the helper still reads it.
  virtual HelperResult run_helper_process(const std::vector<std::string>& args,
                                          const std::optional<std::string>& input) const;

  const std::filesystem::path& path() const { return path_; }
  std::chrono::milliseconds timeout() const { return timeout_; }

 private:
  std::filesystem::path path_;
  std::chrono::milliseconds timeout_;
};

// Finds the answer in everything the helper wrote: the last non-blank line
// must be exactly one JSON value; {"error": "<sentence>"} is a failure.
HelperResult read_helper_answer(const std::string& output);

inline constexpr const char* HELPER_NO_ANSWER = "The printing helper gave no answer.";
inline constexpr const char* HELPER_TIMED_OUT = "The printer did not answer in time. Check that it is on and has paper.";

}  // namespace vendaro::printing
