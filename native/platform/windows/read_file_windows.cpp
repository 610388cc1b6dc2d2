#include "platform/read_file.h"

#include <windows.h>

namespace vendaro::platform {

namespace {

std::optional<std::string> fail(std::error_code* ec, DWORD code) {
  if (ec) *ec = std::error_code(static_cast<int>(code), std::system_category());
  return std::nullopt;
}

struct Handle {
  HANDLE value;
  ~Handle() {
    if (value != INVALID_HANDLE_VALUE) CloseHandle(value);
  }
};

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes, Links links,
                                             std::error_code* ec) {
  if (ec) ec->clear();
  if (path.native().find(L'\0') != std::wstring::npos) return fail(ec, ERROR_INVALID_NAME);
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (links == Links::refuse) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  const Handle file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, flags, nullptr)};
  if (file.value == INVALID_HANDLE_VALUE) return fail(ec, GetLastError());
  // A pipe, a console or a device is no file of ours.
  if (GetFileType(file.value) != FILE_TYPE_DISK) return fail(ec, ERROR_INVALID_FUNCTION);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.value, &info)) return fail(ec, GetLastError());
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
    return fail(ec, ERROR_INVALID_FUNCTION);
  const unsigned long long size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > max_bytes) return fail(ec, ERROR_FILE_TOO_LARGE);

  // The file may grow while it is read: one byte past the limit tells.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size) + 1);
  char chunk[65536];
  for (;;) {
    const std::size_t room = max_bytes + 1 - bytes.size();
    DWORD n = 0;
    if (!ReadFile(file.value, chunk, static_cast<DWORD>(room < sizeof chunk ? room : sizeof chunk), &n, nullptr))
      return fail(ec, GetLastError());
    if (n == 0) break;
    bytes.append(chunk, n);
    if (bytes.size() > max_bytes) return fail(ec, ERROR_FILE_TOO_LARGE);
  }
  return bytes;
}

// The attributes of a link are its own: it is not followed.
bool nothing_named(const std::filesystem::path& path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace vendaro::platform
