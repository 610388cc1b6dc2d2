/*
 * Finds the running program's path and the user's temporary folder.
 */
#include "platform/paths.h"

#include <windows.h>

#include <string>

namespace vendaro::platform {

std::optional<std::filesystem::path> current_exe_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  // Long paths: grow until the name is not cut.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    // A cut name fills the whole buffer, so n equals its size. Doubling from 260 reaches 33280
    // characters on the eighth attempt.
    buffer.assign(buffer.size() * 2, L'\0');
  }
  return std::nullopt;
}

std::filesystem::path user_temp_dir() {
  wchar_t buffer[MAX_PATH + 2] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
  // A result larger than the buffer is the size needed, not a length written.
  if (n == 0 || n > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
  return std::filesystem::path(std::wstring(buffer, n));
}

}  // namespace vendaro::platform
