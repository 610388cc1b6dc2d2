#pragma once
// Main-PC role: keep the installation's server program answering on this
// machine. The launch step starts it when it does not answer; the watchdog
// starts it again after two missed checks in a row.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace vendaro::app {

inline constexpr std::uint16_t SERVER_PORT = 7420;  // on 127.0.0.1
inline constexpr std::chrono::milliseconds SERVER_PROBE_LIMIT{300};
inline constexpr std::chrono::milliseconds WATCHDOG_PERIOD{15000};
inline constexpr const char* SERVER_FILE_NAME = "ovo-server.exe";

// "ovo-server.exe" beside the program file `exe`, when it exists (links
// followed) and is not a folder.
std::optional<std::filesystem::path> server_exe_path_beside(const std::filesystem::path& exe);
// The same beside the running program; nothing when its path is unknown.
std::optional<std::filesystem::path> server_exe_path();

// Starts the server with no arguments in its own folder, null standard
// streams, its own process group and session; not waited for. The operating
// system's error text when it cannot be started.
std::optional<std::string> start_server_program(const std::filesystem::path& server);

// Whether a TCP connection to 127.0.0.1:`port` is made within `limit`. Sends
// nothing; a connection made is closed at once.
bool probe_server(std::uint16_t port = SERVER_PORT,
                  std::chrono::milliseconds limit = SERVER_PROBE_LIMIT);

// Everything the watchdog and the launch step touch, so tests can stand in
// for the clock, the port and the server start.
struct ServerWatch {
  std::filesystem::path server;
  std::uint16_t port = SERVER_PORT;
  std::chrono::milliseconds probe_limit = SERVER_PROBE_LIMIT;
  std::chrono::milliseconds period = WATCHDOG_PERIOD;
  // Pauses for one period; returning false ends the watchdog (tests only).
  std::function<bool(std::chrono::milliseconds)> sleep;
  // Starts the server: nothing on success, else the error text.
  std::function<std::optional<std::string>(const std::filesystem::path&)> start;
  std::ostream* errors = nullptr;  // standard error when null
};

// Watchdog loop with the real clock and start unless `watch` replaces them.
// Returns only when `watch.sleep` returns false.
void run_server_watchdog(ServerWatch watch);
// Body of the watchdog thread: checks every 15 seconds, forever.
[[noreturn]] void server_watchdog(std::filesystem::path server);

// The launch step of the main-PC role. Probes the server, starts it when it
// does not answer and the file is there, then starts the watchdog thread when
// the file is there. Failing to create the watchdog thread ends the process
// with exit code 101.
struct LaunchSteps {
  std::function<std::optional<std::filesystem::path>()> find_server;  // server_exe_path
  std::function<bool()> probe;                                        // probe_server
  std::function<std::optional<std::string>(const std::filesystem::path&)> start;
  std::function<void(std::filesystem::path)> start_watchdog;  // a detached thread
  std::ostream* errors = nullptr;
};
void launch_main_pc_role(LaunchSteps steps = {});

}  // namespace vendaro::app
