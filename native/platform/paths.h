#pragma once
#include <filesystem>
#include <optional>

namespace vendaro::platform {

// Path of the running program, or nothing when the system cannot tell.
std::optional<std::filesystem::path> current_exe_path();

// The user's temporary folder.
std::filesystem::path user_temp_dir();

}  // namespace vendaro::platform
