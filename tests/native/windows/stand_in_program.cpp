// A program the Windows tests put where a real one is looked for
// (powershell.exe, ovo-print.exe, ovo-server.exe): <folder>/bin/<name>. It
// keeps the record of its calls in <folder>/record, the way the shell-script
// stand-ins of the Linux tests do: argc and arg1, arg2, ... (UTF-8, byte for
// byte, as CommandLineToArgvW splits the command line), a line per call in
// "calls", its working folder in "cwd" and, when "read_input" is there, its
// standard input in "input". Then it plays what the record folder asks:
// "stdout" and "stderr" written out, "sleep_ms" waited, "exit" as its code.
// With "linger_ms" it first starts a copy of itself that inherits its
// handles and waits that long, the way a printer driver's status program
// outlives the helper that started it.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/windows/wide_text.h"

namespace {

namespace fs = std::filesystem;
using vendaro::platform::windows::narrow;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& bytes, bool append = false) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out << bytes;
}

void put(DWORD stream, const std::string& bytes) {
  DWORD written = 0;
  WriteFile(GetStdHandle(stream), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

// Starts "<self> --linger <ms>" with our standard handles, inherited.
void leave_child(const wchar_t* self, const std::string& ms) {
  std::wstring line = L"\"" + std::wstring(self) + L"\" --linger " + std::wstring(ms.begin(), ms.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  if (CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
}

int main() {
  wchar_t self[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
  const fs::path record = fs::path(self).parent_path().parent_path() / "record";

  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (count == 3 && std::wstring(words[1]) == L"--linger") {
    Sleep(static_cast<DWORD>(std::wcstol(words[2], nullptr, 10)));
    return 0;
  }
  if (const auto ms = read_file(record / "linger_ms"); !ms.empty()) leave_child(self, ms);
  for (int i = 1; i < count; ++i) write_file(record / ("arg" + std::to_string(i)), narrow(words[i]));
  LocalFree(words);
  write_file(record / "argc", std::to_string(count > 0 ? count - 1 : 0));
  write_file(record / "cwd", narrow(fs::current_path().c_str()));

  if (fs::exists(record / "read_input")) {
    std::string input;
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr) && n > 0)
      input.append(buffer, n);
    write_file(record / "input", input);
  }
  write_file(record / "calls", "call\n", true);
  put(STD_OUTPUT_HANDLE, read_file(record / "stdout"));
  put(STD_ERROR_HANDLE, read_file(record / "stderr"));
  if (const auto ms = read_file(record / "sleep_ms"); !ms.empty()) Sleep(static_cast<DWORD>(std::atol(ms.c_str())));
  const auto code = read_file(record / "exit");
  return code.empty() ? 0 : std::atoi(code.c_str());
}
