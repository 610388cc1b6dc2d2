#pragma once
// Protection of a secret for the current user on this PC (the device token).
// Protected bytes can be read back only by the same user on the same PC.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vendaro::platform {

// Nothing on failure.
std::optional<std::string> protect_data(std::string_view plain);
std::optional<std::string> unprotect_data(std::string_view sealed);

#ifndef _WIN32
// The per-user key: $XDG_CONFIG_HOME (else ~/.config)/tavolen-vendaro/device-key,
// created on first use with mode 0600.
std::filesystem::path default_device_key_file();
std::optional<std::string> protect_data(std::string_view plain, const std::filesystem::path& key_file);
std::optional<std::string> unprotect_data(std::string_view sealed, const std::filesystem::path& key_file);
#endif

}  // namespace vendaro::platform
