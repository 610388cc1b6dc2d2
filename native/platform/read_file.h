#pragma once
// Reading the program's own small files whole: only a regular file, and only
// up to a size the caller names. A folder, a FIFO or a device put in a
// file's place is refused at once instead of waited on.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace vendaro::platform {

enum class Links {
  follow,
  refuse,  // a link in the file's own place is refused
};

// The file's bytes; nothing when it cannot be opened, is not a regular file,
// or holds more than `max_bytes` (`ec` then tells which, when given).
std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes,
                                             Links links = Links::follow, std::error_code* ec = nullptr);

// Whether nothing at all has this name: no file, no folder, no link (a link
// that leads nowhere is there, though reading through it fails as if it
// were not). False when that cannot be told.
bool nothing_named(const std::filesystem::path& path);

}  // namespace vendaro::platform
