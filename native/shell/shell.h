#pragma once
// The webview application shell as the program sees it. One implementation
// per platform (gtk/ for Linux); the program only uses this interface.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/context.h"
#include "shell/invoke.h"

namespace vendaro::shell {

// A window of the running shell. Callable from any thread: the requests are
// carried over to the shell's main thread and waited for.
class WindowHandle {
 public:
  virtual ~WindowHandle() = default;
  // Nothing when the shell could not answer (the window is gone).
  virtual std::optional<bool> is_visible() = 0;
  virtual bool show() = 0;
  virtual bool set_focus() = 0;
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  virtual std::shared_ptr<WindowHandle> get_window(std::string_view label) = 0;
};

// Called once on the main thread when the event loop starts, after the
// configured windows exist. Returns false to report a failure.
using SetupStep = std::function<bool(AppHandle& app)>;

struct ShellConfig {
  AppContext context;
  bool file_dialogs = true;  // the file-dialog group with alert/confirm replacements
  SetupStep setup;
  CommandHandler handler;
  // The webview's own storage (local storage, caches); created with mode 0700.
  std::filesystem::path website_data_dir;
  // Load the page from the context's development address.
  bool development = false;
};

// How the event loop ended: its exit code (0 after the window "main"
// closed), or why it could not run (a failed set-up step).
struct LoopEnd {
  int exit_code = 0;
  std::string error;
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Creates the configured windows, calls the set-up step and runs the event
  // loop on the calling thread until the window "main" closes.
  virtual LoopEnd run() = 0;
};

struct ShellBuild {
  std::unique_ptr<Shell> shell;
  std::string error;  // why it could not be built
};

using ShellFactory = std::function<ShellBuild(ShellConfig config)>;

// The platform's shell.
ShellBuild build_platform_shell(ShellConfig config);

}  // namespace vendaro::shell
