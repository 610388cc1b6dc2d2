#pragma once
// Helpers of this test folder: stand-in programs put first on the search
// path that record their arguments. On Linux a shell script, on Windows a
// copy of the stand-in program (tests/native/windows/stand_in_program.cpp),
// which the build puts beside the test program.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "platform/paths.h"
#endif

#include "support/files.h"
#include "support/temp_dir.h"

namespace vendaro::test {

// The search path of this process, as the process layer reads it.
inline std::string search_path() {
#ifdef _WIN32
  char value[32768] = {};
  const DWORD n = GetEnvironmentVariableA("PATH", value, sizeof value);
  return std::string(value, n < sizeof value ? n : 0);
#else
  const char* path = std::getenv("PATH");
  return path ? path : "";
#endif
}

inline void set_search_path(const std::string& value) {
#ifdef _WIN32
  SetEnvironmentVariableA("PATH", value.c_str());
#else
  ::setenv("PATH", value.c_str(), 1);
#endif
}

#ifdef _WIN32
inline constexpr char PATH_SEPARATOR = ';';
#else
inline constexpr char PATH_SEPARATOR = ':';
#endif

// A program called `name` in its own folder. Each call stores its arguments
// (arg1, arg2, ... and argc, byte for byte) under record(), prints
// stdout_text / stderr_text and ends with exit_code; it may first leave a
// child of its own behind that holds its standard streams. `on_path` puts its
// folder first on the search path for the stand-in's lifetime.
class StandIn {
 public:
  explicit StandIn(const std::string& name, bool on_path = true) {
    bin_ = dir_.path() / "bin";
    record_ = dir_.path() / "record";
    std::filesystem::create_directories(bin_);
    std::filesystem::create_directories(record_);
    program_ = bin_ / name;
#ifdef _WIN32
    std::filesystem::copy_file(platform::current_exe_path()->parent_path() / "stand_in_program.exe", program_);
#else
    const std::string r = record_.string();
    write_script(program_,
                 "n=0\n"
                 "for a in \"$@\"; do n=$((n+1)); printf '%s' \"$a\" > '" + r + "/arg'$n; done\n"
                 "printf '%s' $n > '" + r + "/argc'\n"
                 "pwd > '" + r + "/cwd'\n"
                 "[ -f '" + r + "/linger_ms' ] && ms=$(cat '" + r + "/linger_ms') && "
                 "(exec sleep \"$((ms / 1000)).$(printf %03d $((ms % 1000)))\") &\n"
                 "[ -f '" + r + "/read_input' ] && cat > '" + r + "/input'\n"
                 "echo call >> '" + r + "/calls'\n"
                 "[ -f '" + r + "/stdout' ] && cat '" + r + "/stdout'\n"
                 "[ -f '" + r + "/stderr' ] && cat '" + r + "/stderr' >&2\n"
                 "[ -f '" + r + "/sleep_ms' ] && ms=$(cat '" + r + "/sleep_ms') && "
                 "sleep \"$((ms / 1000)).$(printf %03d $((ms % 1000)))\"\n"
                 "exit $(cat '" + r + "/exit' 2>/dev/null || echo 0)\n");
#endif
    if (on_path) {
      old_path_ = search_path();
      set_search_path(bin_.string() + PATH_SEPARATOR + *old_path_);
    }
  }
  ~StandIn() {
    if (old_path_) set_search_path(*old_path_);
  }

  const std::filesystem::path& program() const { return program_; }
  void prints(const std::string& out, const std::string& err = {}) {
    write_file(record_ / "stdout", out);
    write_file(record_ / "stderr", err);
  }
  void exits_with(int code) { write_file(record_ / "exit", std::to_string(code)); }
  void sleeps_for_ms(int ms) { write_file(record_ / "sleep_ms", std::to_string(ms)); }
  void reads_input() { write_file(record_ / "read_input", ""); }
  // Starts a child that inherits the standard streams and lives on for `ms`.
  void leaves_child_for_ms(int ms) { write_file(record_ / "linger_ms", std::to_string(ms)); }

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
  std::string input() const { return read_file(record_ / "input"); }
  // The working folder of the last call, once it is known.
  std::string working_folder() const { return read_file(record_ / "cwd"); }

 private:
  TempDir dir_;
  std::filesystem::path bin_, record_, program_;
  std::optional<std::string> old_path_;
};

// PATH naming only an empty folder: no program can be found.
class EmptySearchPath {
 public:
  EmptySearchPath() : old_(search_path()) { set_search_path(dir_.path().string()); }
  ~EmptySearchPath() { set_search_path(old_); }

 private:
  TempDir dir_;
  std::string old_;
};

}  // namespace vendaro::test
