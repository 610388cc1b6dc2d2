/*
 * Brings the program up in a fixed order and ends the process when the event loop does. run_with
 * builds the context on a thread of its own, starts the work of the station's role, then creates
 * and runs the window shell. Failures along the way go through fail, which prints one line and
 * exits. Since exit_process skips normal clean-up, nothing here may count on destructors of static
 * objects.
 */
#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>
#include <utility>

#include "platform/os_error.h"
#include "platform/paths.h"
#include "platform/thread.h"

namespace vendaro::app {

StationRole station_role(std::string_view identifier) {
  // Any identifier other than the exact constant, an empty one included, means the main PC.
  return identifier == KESTA_IDENTIFIER ? StationRole::kesta : StationRole::main_pc;
}

std::filesystem::path data_folder(const EnvLookup& env) {
  std::filesystem::path base;
  // The first usable source wins. LOCALAPPDATA counts as soon as it is set, while a relative or
  // empty XDG_DATA_HOME is passed over: with "data" there and HOME=/home/u the base is
  // /home/u/.local/share.
  if (auto local = env("LOCALAPPDATA")) {
    base = *local;  // an empty value gives the bare relative name
  } else if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty() && xdg->front() == '/') {
    base = *xdg;
  } else if (auto home = env("HOME"); home && !home->empty()) {
    base = std::filesystem::path(*home) / ".local" / "share";
  } else if (auto account_home = platform::user_home_dir()) {
    // Not the shared temporary folder, where another user could be first.
    base = *account_home / ".local" / "share";
  } else {
    base = platform::user_temp_dir();
  }
  return base / DATA_FOLDER_NAME;
}

[[noreturn]] void exit_process(int code) {
  // _Exit runs no exit handlers or static destructors, which detached threads could still be
  // relying on. It need not flush streams either, hence the explicit flushes.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

namespace {

[[noreturn]] void fail(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  exit_process(FAILURE_EXIT_CODE);
}

void spawn_or_fail(std::function<void()> body) {
  platform::ThreadOptions options;
  options.stack_size = THREAD_STACK;
  if (auto ec = platform::spawn_detached(std::move(body), options))
    fail("failed to spawn thread: " + platform::os_error_text(ec));
}

}  // namespace

void reveal_window_if_hidden(std::shared_ptr<shell::WindowHandle> window,
                             std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  auto visible = window->is_visible();
  // An empty result means the state could not be read; the window is then left alone, as it is
  // when already visible.
  if (!visible || *visible) return;
  // Focus is asked for even when showing failed.
  window->show();
  window->set_focus();
}

bool schedule_window_reveal(shell::AppHandle& app, std::chrono::milliseconds delay) {
  auto window = app.get_window("main");
  // A missing window is no reason to fail the setup, so this reports success as well.
  if (!window) return true;
  // The delay is slept on another thread to keep setup from blocking. The shared pointer moves
  // along and keeps the handle alive meanwhile.
  spawn_or_fail([window = std::move(window), delay]() mutable {
    reveal_window_if_hidden(std::move(window), delay);
  });
  return true;
}

[[noreturn]] void run_with(RunOptions options) {
  // 1. The context, on a thread of its own with a large stack.
  std::optional<AppContext> context;
  platform::ThreadOptions context_thread;
  context_thread.stack_size = CONTEXT_THREAD_STACK;
  context_thread.name = "app-context";
  auto ec = platform::run_on_thread_and_join(
      [&] {
        // An exception leaving a thread's body would terminate the process, so it is printed here
        // and shows up afterwards as an empty `context`. Capturing by reference works because the
        // thread is joined before run_with goes on.
        try {
          context = options.build_context();
        } catch (const std::exception& e) {
          std::fprintf(stderr, "thread 'app-context' failed: %s\n", e.what());
        } catch (...) {
          std::fprintf(stderr, "thread 'app-context' failed\n");
        }
      },
      context_thread);
  if (ec) fail("unable to create thread with 8MiB stack: " + platform::os_error_text(ec));
  if (!context) fail("the generated application context failed during its creation");

  // 2. and 3. The role; a station starts its relay before the window exists.
  std::filesystem::path website_data;
  // The identifier has to be read before the context is moved into the shell's configuration
  // further down.
  if (station_role(context->identifier) == StationRole::kesta) {
    std::filesystem::path data_dir = data_folder(options.env);
    // Derived before data_dir is moved into the relay thread. In the main-PC role website_data
    // stays empty.
    website_data = data_dir / "webview";
    spawn_or_fail([body = options.relay_body, data_dir = std::move(data_dir)]() mutable {
      body(std::move(data_dir));
    });
  } else if (options.start_main_pc_role) {
    // Runs on this thread, so the window waits until this step returns.
    options.start_main_pc_role();
  }

  // 4. The window shell.
  shell::ShellConfig config;
  config.context = std::move(*context);
  config.file_dialogs = true;
  config.setup = [delay = options.reveal_delay](shell::AppHandle& app) {
    return schedule_window_reveal(app, delay);
  };
  config.handler = options.handler;
  config.website_data_dir = std::move(website_data);
  config.development = options.development;
  auto built = options.shell_factory(std::move(config));
  if (!built.shell) fail("error while running Tavolen: " + built.error);

  // 5. The event loop; the process ends with it.
  auto end = built.shell->run();
  // An error text takes precedence over the loop's exit code.
  if (!end.error.empty()) fail("error while running Tavolen: " + end.error);
  exit_process(end.exit_code);
}

}  // namespace vendaro::app
