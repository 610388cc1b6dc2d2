/*
 * Chooses the helper program by testing candidate paths on disk, with the environment variable
 * ahead of the program's own folder, and does not test whether the file can be run.
 */
#include "printing/find_print_helper.h"

#include <system_error>

#include "platform/env.h"
#include "platform/paths.h"

namespace vendaro::printing {

namespace {
bool names_existing_file(const std::filesystem::path& path) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);  // follows links
  // Anything but a folder counts; a failed look-up means "not there" instead of an exception.
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}
}  // namespace

std::optional<std::filesystem::path> find_print_helper() {
  if (auto value = platform::env_var("OVO_PRINT_HELPER")) {
    std::filesystem::path candidate(*value);
    if (!value->empty() && names_existing_file(candidate)) return candidate;
    return std::nullopt;
  }
  auto exe = platform::current_exe_path();
  if (!exe || !exe->has_parent_path()) return std::nullopt;
  for (const char* name : {"ovo-print.exe", "ovo-print"}) {
    auto candidate = exe->parent_path() / name;
    if (names_existing_file(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace vendaro::printing
