/*
 * Reads a whole regular file into memory, up to a size limit, and tells whether a path names
 * anything. The file is opened first and then examined through its descriptor, so the checks apply
 * to the very file that is read, even if the path is replaced meanwhile.
 */
#include "platform/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vendaro::platform {

namespace {

std::optional<std::string> fail(std::error_code* ec, int code) {
  if (ec) *ec = std::error_code(code, std::system_category());
  return std::nullopt;
}

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes, Links links,
                                             std::error_code* ec) {
  if (ec) ec->clear();
  if (path.native().find('\0') != std::string::npos) return fail(ec, EINVAL);
  // Non-blocking: opening a FIFO that nobody writes returns at once.
  int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // Only the last part of the path is refused as a link; links among its folders are still
  // followed.
  if (links == Links::refuse) flags |= O_NOFOLLOW;
  const Descriptor file{::open(path.c_str(), flags)};
  if (file.fd < 0) return fail(ec, errno);
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return fail(ec, errno);
  if (!S_ISREG(info.st_mode)) return fail(ec, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  if (static_cast<unsigned long long>(info.st_size) > max_bytes) return fail(ec, EFBIG);

  // The file may grow while it is read: one byte past the limit tells.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size) + 1);
  char chunk[65536];
  for (;;) {
    // With a limit of 10, at most 11 bytes are requested in total; an eleventh one gives EFBIG.
    const std::size_t room = max_bytes + 1 - bytes.size();
    const ssize_t n = ::read(file.fd, chunk, room < sizeof chunk ? room : sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(ec, errno);
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
    if (bytes.size() > max_bytes) return fail(ec, EFBIG);
  }
  return bytes;
}

bool nothing_named(const std::filesystem::path& path) {
  struct stat info {};
  // lstat looks at a link itself, so a dangling link counts as something named. Other errors, such
  // as a denied folder, give false.
  return ::lstat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace vendaro::platform
