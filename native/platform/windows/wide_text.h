#pragma once
// UTF-8 <-> UTF-16 for the Windows calls (wchar_t is UTF-16 there). Broken
// UTF-8 and unpaired surrogates coming from Windows become U+FFFD; a null
// text is empty.
#include <windows.h>

#include <cwchar>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace vendaro::platform::windows {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline std::wstring wide(std::string_view utf8) {
  const std::u16string utf16 = text::utf16_from_utf8(utf8);
  return std::wstring(utf16.begin(), utf16.end());
}

inline std::string narrow(const wchar_t* text, std::size_t length) {
  if (text == nullptr || length == 0) return {};
  return text::utf8_from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

inline std::string narrow(const wchar_t* text) {
  return text == nullptr ? std::string() : narrow(text, std::wcslen(text));
}

}  // namespace vendaro::platform::windows
