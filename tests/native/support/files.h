#pragma once
// Whole files and executable scripts for tests (header-only, so test folders
// that do not link the support library can use it too).
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace vendaro::test {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

#ifndef _WIN32
// A /bin/sh script with that body, executable.
inline std::filesystem::path write_script(const std::filesystem::path& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
  return path;
}
#endif

#ifdef __linux__
// Marks a file immutable while it lives (as `chattr +i`): nobody, root
// included, may delete, replace or write it, as when another program holds
// it open without sharing on Windows. False when the file system or the
// process's rights do not allow the mark.
class ImmutableFile {
 public:
  explicit ImmutableFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0) return;
    int marked = flags_ | FS_IMMUTABLE_FL;
    marked_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &marked) == 0;
  }
  ~ImmutableFile() {
    if (marked_) ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
    if (fd_ >= 0) ::close(fd_);
  }
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;
  explicit operator bool() const { return marked_; }

 private:
  int fd_;
  int flags_ = 0;
  bool marked_ = false;
};
#endif

}  // namespace vendaro::test
