#pragma once
// Start-up of the desktop program: the context thread, the station role, the
// data folder, the relay thread, the window shell and its event loop.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_context.h"
#include "shell/shell.h"

namespace vendaro::app {

inline constexpr std::size_t CONTEXT_THREAD_STACK = 8 * 1024 * 1024;  // reserved
inline constexpr std::size_t THREAD_STACK = 2 * 1024 * 1024;
inline constexpr std::chrono::milliseconds WINDOW_REVEAL_DELAY = std::chrono::seconds(6);
inline constexpr std::string_view KESTA_IDENTIFIER = "com.merivo.vendaro";
inline constexpr std::string_view DATA_FOLDER_NAME = "com.merivo.vendaro";
inline constexpr int FAILURE_EXIT_CODE = 101;

enum class StationRole { kesta, main_pc };

// Byte-for-byte comparison with the kesta identifier; anything else is the
// main-PC role.
StationRole station_role(std::string_view identifier);

using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// LOCALAPPDATA when set (even to an empty value), else XDG_DATA_HOME when it
// is an absolute path, else .local/share in $HOME or, without HOME, in the
// home the user database names, else the temporary folder; then the folder
// com.merivo.vendaro in it. Nothing is created.
std::filesystem::path data_folder(const EnvLookup& env);

// Everything start-up uses from outside, so tests can put their own in.
struct RunOptions {
  std::function<AppContext()> build_context;
  std::function<void(std::filesystem::path data_dir)> relay_body;
  std::function<void()> start_main_pc_role;  // server check and watchdog
  shell::ShellFactory shell_factory;
  shell::CommandHandler handler;
  EnvLookup env;
  std::chrono::milliseconds reveal_delay = WINDOW_REVEAL_DELAY;
  bool development = false;
};

// The whole start-up; ends the process with the event loop's exit code, or
// with 101 after a start-up failure. Never returns.
[[noreturn]] void run_with(RunOptions options);

// The set-up step the shell calls when its loop starts: starts the
// window-check thread for the window "main". Always reports success (a thread
// that cannot be created ends the process).
bool schedule_window_reveal(shell::AppHandle& app, std::chrono::milliseconds delay);

// Body of the window-check thread: after the delay, shows and focuses the
// window unless it is already visible or the question fails.
void reveal_window_if_hidden(std::shared_ptr<shell::WindowHandle> window,
                             std::chrono::milliseconds delay);

// Flushes the standard streams and ends the process without running static
// destructors under the relay's threads.
[[noreturn]] void exit_process(int code);

// The program's own entry and start-up with their real parts.
[[noreturn]] void run();
void desktop_main();

}  // namespace vendaro::app
