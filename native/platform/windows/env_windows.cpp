#include "platform/env.h"

#include <windows.h>

#include <string>

#include "platform/windows/wide_text.h"

namespace vendaro::platform {

// Windows keeps the environment in UTF-16; values come back as UTF-8.
std::optional<std::string> env_var(std::string_view name) {
  const std::wstring wide_name = windows::wide(name);
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(size, L'\0');
  // The variable can change between the two calls; ask until it fits.
  for (;;) {
    const DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    if (got == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (got < size) return windows::narrow(value.data(), got);
    size = got;
    value.assign(size, L'\0');
  }
}

}  // namespace vendaro::platform
