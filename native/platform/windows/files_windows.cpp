#include "platform/files.h"

#include <windows.h>

#include "platform/os_error.h"

namespace vendaro::platform {

std::optional<std::string> write_whole_file(const std::filesystem::path& path, std::string_view bytes,
                                            Durability durability, unsigned /*mode*/) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return os_error_text(static_cast<int>(GetLastError()));
  auto fail = [file] {
    auto text = os_error_text(static_cast<int>(GetLastError()));
    CloseHandle(file);
    return text;
  };
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return fail();
    bytes.remove_prefix(written);
  }
  if (durability == Durability::synced && !FlushFileBuffers(file)) return fail();
  CloseHandle(file);
  return std::nullopt;
}

void sync_folder(const std::filesystem::path&) {}  // MoveFileEx replaces in place

}  // namespace vendaro::platform
