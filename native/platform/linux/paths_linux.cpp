/*
 * Finds the running program's file, the user's home folder and the folder for temporary files,
 * each from its own system source.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <system_error>
#include <vector>

#include "platform/env.h"

namespace vendaro::platform {

std::optional<std::filesystem::path> current_exe_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> user_home_dir() {
  // The strings of `entry` point into this buffer, so it must outlive the copy into the returned
  // path.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return std::nullopt;
  if (found->pw_dir == nullptr || found->pw_dir[0] != '/') return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

std::filesystem::path user_temp_dir() {
  // The first variable that is set and not empty wins.
  for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
    if (auto value = env_var(name); value && !value->empty()) return *value;
  }
  return "/tmp";
}

}  // namespace vendaro::platform
