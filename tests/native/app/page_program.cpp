// ovo_desktop with test pages in place of the interface: the same start-up,
// shell, relay and grants, plus one command `test.report` with which a page
// writes a line "REPORT <name> <json>" to standard output. Test-only: the
// product never has this command, the start-page choice, the reveal delay or
// the set-up line below.
#include <chrono>
#include <cstdio>
#include <span>

#include "app/startup.h"
#include "platform/env.h"
#include "station/station_thread.h"
#if __has_include("app/commands/system_commands.h")
#include "app/commands/system_commands.h"
#define HAVE_SYSTEM_COMMANDS 1
#endif

std::span<const vendaro::shell::EmbeddedAsset> vendaro_test_pages();

int main() {
  using namespace vendaro;
  app::RunOptions options;
  options.build_context = [] {
    auto context = app::build_app_context();
    context.assets = shell::AssetTable(vendaro_test_pages());
    context.program_commands.insert("test.report");
    context.granted_commands.insert("test.report");
    if (auto page = platform::env_var("VENDARO_TEST_PAGE")) context.windows.at(0).url = *page;
    return context;
  };
  options.relay_body = station::station_thread;
  options.shell_factory = [](shell::ShellConfig config) {
    // "SETUP <ns>": when the window check was scheduled, on the monotonic
    // clock the test shares, so a slow start-up does not count as a late reveal.
    config.setup = [setup = std::move(config.setup)](shell::AppHandle& app) {
      auto now = std::chrono::steady_clock::now().time_since_epoch();
      std::printf("SETUP %lld\n",
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
      std::fflush(stdout);
      return setup(app);
    };
    return shell::build_platform_shell(std::move(config));
  };
  options.handler = [](const shell::Invoke& call) {
    if (call.command() == "test.report") {
      std::string name = call.args().value("name", "");
      std::printf("REPORT %s %s\n", name.c_str(),
                  call.args().value("value", nlohmann::json()).dump().c_str());
      std::fflush(stdout);
      call.resolve();
      return true;
    }
#ifdef HAVE_SYSTEM_COMMANDS
    return app::dispatch_system_command(call.command(), call.args(), [&call](app::CommandReply r) {
      r.ok ? call.resolve(r.value) : call.reject(r.error);
    });
#else
    return false;
#endif
  };
  options.env = platform::env_var;
  if (auto delay = platform::env_var("VENDARO_TEST_REVEAL_DELAY_MS"))
    options.reveal_delay = std::chrono::milliseconds(std::stol(*delay));
  app::run_with(std::move(options));
}
