#include "platform/paths.h"

#include <system_error>

#include "platform/env.h"

namespace vendaro::platform {

std::optional<std::filesystem::path> current_exe_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
}

std::filesystem::path user_temp_dir() {
  for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
    if (auto value = env_var(name); value && !value->empty()) return *value;
  }
  return "/tmp";
}

}  // namespace vendaro::platform
