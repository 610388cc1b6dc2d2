#pragma once
#include <filesystem>
#include <optional>

namespace vendaro::platform {

// Path of the running program, or nothing when the system cannot tell.
std::optional<std::filesystem::path> current_exe_path();

// The user's temporary folder.
std::filesystem::path user_temp_dir();

// The user's home folder as the system's user database has it, or nothing.
std::optional<std::filesystem::path> user_home_dir();

}  // namespace vendaro::platform
