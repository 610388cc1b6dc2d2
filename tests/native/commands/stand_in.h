#pragma once
// Helpers of this test folder: files, executable scripts, and stand-in
// programs put first on the search path that record their arguments.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"

namespace vendaro::test {

// A program called `name` in its own folder, put first on PATH. Each call
// stores its arguments (arg1, arg2, ... and argc, byte for byte) under
// record(), prints stdout_text / stderr_text and ends with exit_code.
class StandIn {
 public:
  explicit StandIn(const std::string& name) {
    bin_ = dir_.path() / "bin";
    record_ = dir_.path() / "record";
    std::filesystem::create_directories(bin_);
    std::filesystem::create_directories(record_);
    const std::string r = record_.string();
    write_script(bin_ / name,
                 "n=0\n"
                 "for a in \"$@\"; do n=$((n+1)); printf '%s' \"$a\" > '" + r + "/arg'$n; done\n"
                 "printf '%s' $n > '" + r + "/argc'\n"
                 "echo call >> '" + r + "/calls'\n"
                 "[ -f '" + r + "/stdout' ] && cat '" + r + "/stdout'\n"
                 "[ -f '" + r + "/stderr' ] && cat '" + r + "/stderr' >&2\n"
                 "exit $(cat '" + r + "/exit' 2>/dev/null || echo 0)\n");
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    ::setenv("PATH", (bin_.string() + ":" + old_path_).c_str(), 1);
  }
  ~StandIn() { ::setenv("PATH", old_path_.c_str(), 1); }

  void prints(const std::string& out, const std::string& err = {}) {
    write_file(record_ / "stdout", out);
    write_file(record_ / "stderr", err);
  }
  void exits_with(int code) { write_file(record_ / "exit", std::to_string(code)); }

  int calls() const {
    std::string text = read_file(record_ / "calls");
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
  }
  std::vector<std::string> args() const {
    std::vector<std::string> words;
    int count = std::atoi(read_file(record_ / "argc").c_str());
    for (int i = 1; i <= count; ++i) words.push_back(read_file(record_ / ("arg" + std::to_string(i))));
    return words;
  }

 private:
  TempDir dir_;
  std::filesystem::path bin_, record_;
  std::string old_path_;
};

// PATH naming only an empty folder: no program can be found.
class EmptySearchPath {
 public:
  EmptySearchPath() {
    const char* path = std::getenv("PATH");
    old_ = path ? path : "";
    ::setenv("PATH", dir_.path().c_str(), 1);
  }
  ~EmptySearchPath() { ::setenv("PATH", old_.c_str(), 1); }

 private:
  TempDir dir_;
  std::string old_;
};

}  // namespace vendaro::test
