#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/faults.h"
#include "platform/os_error.h"

namespace vendaro::platform {

namespace {

int flush(int fd) {
  if (const int code = faults::file_flush_failure()) {
    errno = code;
    return -1;
  }
  return ::fsync(fd);
}

std::optional<std::string> write_to(int fd, std::string_view bytes, Durability durability) {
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
  if (durability == Durability::synced && flush(fd) != 0) return fail();
  // A full disk or a network share can report the failure only here.
  if (::close(fd) != 0 && errno != EINTR) return last_os_error_text();
  return std::nullopt;
}

bool owned_by_this_user(const struct stat& info) { return info.st_uid == ::geteuid(); }

}  // namespace

std::optional<std::string> write_whole_file(const std::filesystem::path& path, std::string_view bytes,
                                            Durability durability, unsigned mode) {
  return write_to(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode)), bytes,
                  durability);
}

std::optional<std::string> write_new_file(const std::filesystem::path& path, std::string_view bytes,
                                          Durability durability, unsigned mode) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return last_os_error_text();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return last_os_error_text();
  auto error = write_to(fd, bytes, durability);
  // On a full disk a part of it would hold the last free room.
  if (error) ::unlink(path.c_str());
  return error;
}

std::optional<std::string> make_private_folder(const std::filesystem::path& folder) {
  if (folder.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(folder.parent_path(), ec);
    if (ec) return os_error_text(ec);
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return last_os_error_text();
  struct stat link {}, target {};
  if (::lstat(folder.c_str(), &link) != 0 || ::stat(folder.c_str(), &target) != 0) return last_os_error_text();
  if (!S_ISDIR(target.st_mode)) return os_error_text(ENOTDIR);
  if (!owned_by_this_user(link) || !owned_by_this_user(target)) return os_error_text(EACCES);
  // Ours but open to others (made by hand, or by an older copy): closed.
  if ((target.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return last_os_error_text();
  return std::nullopt;
}

namespace {

// Makes a rename inside `folder` durable, as far as the disk lets it: a
// folder that cannot be flushed leaves the rename done all the same.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (faults::folder_flush_failure() == 0) ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::optional<std::string> replace_file(const std::filesystem::path& target, const std::filesystem::path& temp,
                                        std::string_view bytes, unsigned mode) {
  if (auto error = write_new_file(temp, bytes, Durability::synced, mode)) return error;
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    auto error = last_os_error_text();
    ::unlink(temp.c_str());
    return error;
  }
  // From here the new file is the one every reader gets: the save is done.
  // A failed flush of the folder cannot be undone by putting the old file
  // back (that move would be no surer), so it is not reported as a failure.
  sync_folder(target.parent_path());
  return std::nullopt;
}

}  // namespace vendaro::platform
