#pragma once
// The test program doubles as the child that the process tests start:
// `platform_windows_tests.exe --child <what> ...` does one thing and exits.
#include <optional>

namespace vendaro::platform::test {

// The child's exit code when the command line asks for a child, else nothing.
std::optional<int> run_as_child();

}  // namespace vendaro::platform::test
