// The program's start-up with its real parts: the generated context, the
// relay (or the main-PC role), the program's commands and the platform's shell.
#include "app/commands/system_commands.h"
#include "app/main_pc_role/server_launcher.h"
#include "app/startup.h"
#include "platform/env.h"
#include "station/station_thread.h"

#ifndef VENDARO_DEV_SERVER
#define VENDARO_DEV_SERVER 0
#endif

namespace vendaro::app {

[[noreturn]] void run() {
  RunOptions options;
  options.build_context = build_app_context;
  options.relay_body = station::station_thread;
  options.start_main_pc_role = [] { launch_main_pc_role(); };
  options.shell_factory = shell::build_platform_shell;
  options.handler = [](const shell::Invoke& call) {
    return dispatch_system_command(call.command(), call.args(), [&call](CommandReply reply) {
      if (reply.ok)
        call.resolve(reply.value);
      else
        call.reject(reply.error);
    });
  };
  options.env = platform::env_var;
  options.development = VENDARO_DEV_SERVER != 0;
  run_with(std::move(options));
}

void desktop_main() { run(); }

}  // namespace vendaro::app
