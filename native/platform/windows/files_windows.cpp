/*
 * Writes files through Win32 calls and gives back the system's error text, or nothing on success.
 * write_to is the shared core: it takes over a handle from create, writes, flushes when asked and
 * closes it. write_new_file first removes what has the name, and replace_file builds on it by
 * moving the finished temporary file over the target.
 */
#include "platform/files.h"

#include <windows.h>

#include "platform/faults.h"
#include "platform/os_error.h"

namespace vendaro::platform {

namespace {

bool flush(HANDLE file) {
  // A nonzero code from faults stands in for a real failure: it becomes the last error, so
  // write_to reports it the same way.
  if (const int code = faults::file_flush_failure()) {
    SetLastError(static_cast<DWORD>(code));
    return false;
  }
  return FlushFileBuffers(file) != 0;
}

std::optional<std::string> write_to(HANDLE file, std::string_view bytes, Durability durability) {
  if (file == INVALID_HANDLE_VALUE) return os_error_text(static_cast<int>(GetLastError()));
  auto fail = [file] {
    // The text is taken first, because CloseHandle may change the last error.
    auto text = os_error_text(static_cast<int>(GetLastError()));
    CloseHandle(file);
    return text;
  };
  while (!bytes.empty()) {
    // WriteFile counts in 32 bits, so large input goes in pieces of at most 1 GiB: 2.5 GiB takes
    // writes of 1, 1 and 0.5 GiB.
    DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return fail();
    bytes.remove_prefix(written);
  }
  if (durability == Durability::synced && !flush(file)) return fail();
  CloseHandle(file);
  return std::nullopt;
}

HANDLE create(const std::filesystem::path& path, DWORD disposition, DWORD flags = 0) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

}  // namespace

std::optional<std::string> write_whole_file(const std::filesystem::path& path, std::string_view bytes,
                                            Durability durability, unsigned /*mode*/) {
  return write_to(create(path, CREATE_ALWAYS), bytes, durability);
}

std::optional<std::string> write_new_file(const std::filesystem::path& path, std::string_view bytes,
                                          Durability durability, unsigned /*mode*/) {
  if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
    return os_error_text(static_cast<int>(GetLastError()));
  // CREATE_NEW fails if the name has been taken again since the delete, and the flag keeps a link
  // from being followed.
  const HANDLE file = create(path, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
  // Returns before the cleanup below, which must not delete a file this call did not create.
  if (file == INVALID_HANDLE_VALUE) return os_error_text(static_cast<int>(GetLastError()));
  auto error = write_to(file, bytes, durability);
  // On a full disk a part of it would hold the last free room.
  if (error) DeleteFileW(path.c_str());
  return error;
}

// The data folder lies in the user's own profile (LOCALAPPDATA), which other
// users cannot write to.
std::optional<std::string> make_private_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return os_error_text(ec);
  return std::nullopt;
}

std::optional<std::string> replace_file(const std::filesystem::path& target, const std::filesystem::path& temp,
                                        std::string_view bytes, unsigned mode) {
  if (auto error = write_new_file(temp, bytes, Durability::synced, mode)) return error;
  // Write-through: the move is on disk when the call returns, as the flush
  // of the folder makes it on Linux.
  if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // Taken before DeleteFileW can overwrite the last error.
    const auto error = os_error_text(static_cast<int>(GetLastError()));
    DeleteFileW(temp.c_str());
    return error;
  }
  return std::nullopt;
}

}  // namespace vendaro::platform
