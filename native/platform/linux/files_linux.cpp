#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.h"

namespace vendaro::platform {

std::optional<std::string> write_whole_file(const std::filesystem::path& path, std::string_view bytes,
                                            Durability durability, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return last_os_error_text();
  auto fail = [fd] {
    std::string error = last_os_error_text();
    ::close(fd);
    return error;
  };
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (durability == Durability::synced && ::fsync(fd) != 0) return fail();
  // A full disk or a network share can report the failure only here.
  if (::close(fd) != 0 && errno != EINTR) return last_os_error_text();
  return std::nullopt;
}

void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    (void)::fsync(fd);
    ::close(fd);
  }
}

}  // namespace vendaro::platform
