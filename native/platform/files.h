#pragma once
// Whole-file writes for the program's files and reports.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vendaro::platform {

enum class Durability {
  ordinary,
  synced,  // on disk before the call returns (ahead of a rename over the target)
};

// Creates or truncates `path` and writes `bytes` as the whole file. New files
// get `mode` (less the umask; ignored on Windows). The operating system's
// error text on failure.
std::optional<std::string> write_whole_file(const std::filesystem::path& path, std::string_view bytes,
                                            Durability durability = Durability::ordinary, unsigned mode = 0666);

// Makes a rename inside `folder` durable; failures are ignored (nothing
// already written is lost by them).
void sync_folder(const std::filesystem::path& folder);

}  // namespace vendaro::platform
