/*
 * Turns error codes into text that ends with the number, such as "Access is denied. (os error 5)"
 * for code 5 on an English system. Codes in the system category go through FormatMessageW, errno
 * values through strerror.
 */
#include "platform/os_error.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "platform/windows/wide_text.h"

namespace vendaro::platform {

// The system's message for a Windows error code, without its line break.
std::string os_error_text(int code) {
  // The system allocates the text and stores its address here, so it has to be freed with
  // LocalFree.
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text;
  if (length > 0 && message != nullptr) text = windows::narrow(message, length);
  if (message != nullptr) LocalFree(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (text.empty()) text = "Unknown error";
  return text + " (os error " + std::to_string(code) + ")";
}

std::string os_error_text(const std::error_code& ec) {
  if (ec.category() == std::system_category()) return os_error_text(ec.value());
  // C library (errno) values.
  if (ec.category() == std::generic_category())
    return std::string(std::strerror(ec.value())) + " (os error " + std::to_string(ec.value()) + ")";
  return ec.message();
}

// Call it directly after the failed call, before another one replaces the last error.
std::string last_os_error_text() { return os_error_text(static_cast<int>(GetLastError())); }

}  // namespace vendaro::platform
