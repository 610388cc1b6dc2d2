/*
 * Lets one executable act either as the GoogleTest runner or as a small child process whose
 * arguments, handles, streams and exit code a parent can observe. main asks run_as_child first,
 * and a returned code ends the process before GoogleTest starts, so a child runs no tests.
 */
#include "child.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/wide_text.h"

namespace vendaro::platform::test {

std::optional<int> run_as_child() {
  int count = 0;
  // Taken from the UTF-16 command line, since the argv of a narrow main has passed through the
  // ANSI code page and may have lost characters.
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; wide != nullptr && i < count; ++i) args.push_back(windows::narrow(wide[i]));
  LocalFree(wide);
  if (args.size() < 3 || args[1] != "--child") return std::nullopt;
  const std::string& what = args[2];
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  // WriteFile passes bytes on unchanged, where a text-mode C stream would turn \n into \r\n.
  auto put = [](HANDLE h, const std::string& text) {
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  };
  if (what == "args") {
    // Each word after "args" as <length>:<bytes>; so empty words show too.
    for (size_t i = 3; i < args.size(); ++i) put(out, std::to_string(args[i].size()) + ":" + args[i] + "\n");
    return 0;
  }
  if (what == "exit") return std::atoi(args.at(3).c_str());
  if (what == "echo") {
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(in, buffer, sizeof buffer, &n, nullptr) && n > 0) put(out, std::string(buffer, n));
    return 0;
  }
  if (what == "streams") {
    put(out, "to out\n");
    put(err, "to err\n");
    return 0;
  }
  if (what == "sleep") {
    Sleep(30000);
    return 0;
  }
  if (what == "cwd") {
    wchar_t dir[MAX_PATH + 1] = {};
    const DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, dir);
    put(out, windows::narrow(dir, n));
    return 0;
  }
  if (what == "handles") {
    // Handle values of the parent: "open" when this process can use them.
    for (size_t i = 3; i < args.size(); ++i) {
      // An inherited handle keeps its value in the child, so the parent can pass it as decimal
      // text. GetHandleInformation fails for a value that is no handle here.
      auto handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(args[i].c_str(), nullptr, 10)));
      DWORD flags = 0;
      put(out, GetHandleInformation(handle, &flags) ? "open " : "closed ");
    }
    return 0;
  }
  put(err, "unknown child command\n");
  return 2;
}

}  // namespace vendaro::platform::test

int main(int argc, char** argv) {
  // This tests whether a code is present, not its value, so a child that returns 0 also exits
  // here.
  if (auto code = vendaro::platform::test::run_as_child()) return *code;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
