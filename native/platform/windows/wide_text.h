#pragma once
// UTF-8 <-> UTF-16 for the spooler and GDI calls. Unpaired surrogates
// coming from Windows become U+FFFD; a null text is empty.
#include <windows.h>

#include <string>
#include <string_view>

namespace vendaro::platform::windows {

inline std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

inline std::string narrow(const wchar_t* text, std::size_t length) {
  if (text == nullptr || length == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
  return out;
}

inline std::string narrow(const wchar_t* text) {
  return text == nullptr ? std::string() : narrow(text, wcslen(text));
}

}  // namespace vendaro::platform::windows
