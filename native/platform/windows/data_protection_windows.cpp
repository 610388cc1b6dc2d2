// Windows data protection for the current user: CryptProtectData with no
// description, entropy or prompt, and no user interface.
#include "platform/data_protection.h"

#include <windows.h>
#include <dpapi.h>

#include <cstdint>
#include <limits>

namespace vendaro::platform {
namespace {

std::optional<std::string> transform(std::string_view bytes, bool protect) {
  if (bytes.size() > std::numeric_limits<DWORD>::max()) return std::nullopt;
  // The calls read from a non-const buffer; an empty input still needs one.
  std::string copy(bytes);
  char none = 0;
  DATA_BLOB in{static_cast<DWORD>(copy.size()),
               reinterpret_cast<BYTE*>(copy.empty() ? &none : copy.data())};
  DATA_BLOB out{0, nullptr};
  const BOOL ok = protect ? CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr,
                                             CRYPTPROTECT_UI_FORBIDDEN, &out)
                          : CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr,
                                               CRYPTPROTECT_UI_FORBIDDEN, &out);
  SecureZeroMemory(copy.data(), copy.size());
  if (!ok || out.pbData == nullptr) return std::nullopt;
  std::string result(reinterpret_cast<const char*>(out.pbData), out.cbData);
  // The clear text of an unprotect must not linger in the system's buffer.
  if (!protect) SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return result;
}

}  // namespace

std::optional<std::string> protect_data(std::string_view plain) { return transform(plain, true); }

std::optional<std::string> unprotect_data(std::string_view sealed) { return transform(sealed, false); }

}  // namespace vendaro::platform
