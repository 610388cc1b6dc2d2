#pragma once
#include <filesystem>
#include <optional>

namespace vendaro::printing {

// OVO_PRINT_HELPER when set (even empty: then it alone decides), else
// "ovo-print.exe" then "ovo-print" beside the running program. The path is
// kept as formed, not made absolute.
std::optional<std::filesystem::path> find_print_helper();

}  // namespace vendaro::printing
