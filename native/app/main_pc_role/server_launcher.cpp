/*
 * Finds the server program beside the running one, starts it when its port does not answer, and
 * keeps watch over it from a detached thread. The launch step probes, starts if needed, then hands
 * the path to the watchdog, which repeats probe and start on its own. Both take their actions as
 * replaceable functions and fill in the real ones where none is given.
 */
#include "app/main_pc_role/server_launcher.h"

#include <cstdlib>
#include <iostream>
#include <system_error>
#include <thread>

#include "platform/os_error.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace vendaro::app {

std::optional<std::filesystem::path> server_exe_path_beside(const std::filesystem::path& exe) {
  auto server = exe.parent_path() / SERVER_FILE_NAME;
  std::error_code ec;
  // The error_code form reports a failed lookup through `ec` instead of throwing, and such a
  // failure counts as no server.
  auto status = std::filesystem::status(server, ec);  // follows links
  if (ec || !std::filesystem::exists(status) || std::filesystem::is_directory(status))
    return std::nullopt;
  return server;
}

std::optional<std::filesystem::path> server_exe_path() {
  auto exe = platform::current_exe_path();
  if (!exe) return std::nullopt;
  return server_exe_path_beside(*exe);
}

std::optional<std::string> start_server_program(const std::filesystem::path& server) {
  std::error_code ec;
  // The working folder changes before the program is looked up.
  auto program = std::filesystem::absolute(server, ec);
  // Falls back to the path as given, so a failure here does not prevent the start attempt.
  if (ec) program = server;
  platform::SpawnOptions options;
  options.working_dir = program.parent_path();
  if (auto error = platform::spawn_detached(program, std::move(options)))
    return platform::os_error_text(error);
  return std::nullopt;
}

void run_server_watchdog(ServerWatch watch) {
  if (!watch.sleep) {
    watch.sleep = [](std::chrono::milliseconds period) {
      std::this_thread::sleep_for(period);
      return true;
    };
  }
  if (!watch.start) watch.start = start_server_program;
  std::ostream& errors = watch.errors ? *watch.errors : std::cerr;

  bool missed = false;
  // The pause comes before the probe, so a server just started by the launch step has one period
  // to come up.
  while (watch.sleep(watch.period)) {
    if (probe_server(watch.port, watch.probe_limit)) {
      missed = false;
      continue;
    }
    // One miss is only remembered, and an answer in between clears it. With the default period,
    // misses at about 15 and 30 seconds lead to a start at 30.
    if (!missed) {
      missed = true;
      continue;
    }
    // Second miss in a row.
    if (auto error = watch.start(watch.server))
      errors << "watchdog could not restart " << watch.server.string() << ": " << *error << "\n"
             << std::flush;
    // Cleared even when the start failed, so two more misses must pass before the next attempt.
    missed = false;
  }
}

void server_watchdog(std::filesystem::path server) {
  ServerWatch watch;
  watch.server = std::move(server);
  run_server_watchdog(std::move(watch));
  std::abort();  // the real clock never stops the loop
}

void launch_main_pc_role(LaunchSteps steps) {
  if (!steps.find_server) steps.find_server = [] { return server_exe_path(); };
  // The lambda is needed because probe_server's default arguments are not part of its function
  // type, so it cannot be stored directly as a call without arguments.
  if (!steps.probe) steps.probe = [] { return probe_server(); };
  if (!steps.start) steps.start = start_server_program;
  if (!steps.start_watchdog) {
    steps.start_watchdog = [](std::filesystem::path server) {
      try {
        // The thread constructor reports failure by throwing; detached, the watchdog runs until
        // the process ends.
        std::thread(server_watchdog, std::move(server)).detach();
      } catch (const std::system_error& e) {
        std::cerr << "failed to spawn thread: " << platform::os_error_text(e.code()) << std::endl;
        std::exit(101);
      }
    };
  }
  std::ostream& errors = steps.errors ? *steps.errors : std::cerr;

  // Probing first avoids starting a second server beside one that answers. find_server may be
  // called twice, here and for the watchdog, so a replacement must allow that.
  if (!steps.probe()) {
    if (auto server = steps.find_server()) {
      // Not waited for: the window opens while the server comes up.
      if (auto error = steps.start(*server))
        errors << "could not start " << server->string() << ": " << *error << "\n" << std::flush;
    }
  }
  // Whenever the file is there, answering or not.
  if (auto server = steps.find_server()) steps.start_watchdog(std::move(*server));
}

}  // namespace vendaro::app
