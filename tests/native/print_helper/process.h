#pragma once
// Runs a program to its end with chosen arguments, environment and
// standard input, and collects its output.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vendaro::print_helper::test {

struct ProcessResult {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::vector<std::string> args;
  // Set (or replaced) in the inherited environment.
  std::vector<std::pair<std::string, std::string>> env;
  // Removed from the inherited environment.
  std::vector<std::string> unset;
  // Written to standard input, which is then closed; ignored when
  // `stdin_fd` is given.
  std::string input;
  int stdin_fd = -1;
};

ProcessResult run_process(const std::string& program, const ProcessOptions& options);

}  // namespace vendaro::print_helper::test
