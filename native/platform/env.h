#pragma once
// Environment variables as operating-system strings (bytes on Linux, no
// conversion), so a value that is not UTF-8 still names its file.
#include <optional>
#include <string>
#include <string_view>

namespace vendaro::platform {

// The variable's value; an empty value is a set variable.
std::optional<std::string> env_var(std::string_view name);

}  // namespace vendaro::platform
