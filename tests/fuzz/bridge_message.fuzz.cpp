// The command bridge on whatever a page posts: the message reader, the
// bridge's origin, key and grant checks, and the program's dispatch with its
// argument readers and report path rules. Nothing reaches the system: no
// program can be found, and a report goes to one file of this run's own.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/commands/system_commands.h"
#include "fuzz_support.h"
#include "shell/bridge.h"

namespace {

using nlohmann::json;
using vendaro::app::CommandReply;
using vendaro::shell::Invoke;

const std::string kKey = "0123456789abcdef0123456789abcdef";
const std::string kOrigin = "app://main";
std::filesystem::path report_file;

bool is_ours(const std::string& name) {
  return name == "save_csv_file" || name == "check_lan_network" || name == "allow_lan_port" ||
         name == "make_network_private";
}

// The readers' promises about one argument.
void check_arg_readers(const json& args, const std::string& command) {
  for (const char* key : {"path", "contents", "port", "interface"}) {
    std::string error;
    const auto it = args.find(key);
    if (auto port = vendaro::app::read_command_arg<std::uint16_t>(args, command, key, error)) {
      FUZZ_CHECK(it != args.end() && it->is_number_integer() && it->get<std::int64_t>() == *port);
    } else {
      FUZZ_CHECK(error.starts_with("invalid args `" + std::string(key) + "` for command `" + command + "`: "));
    }
    error.clear();
    if (auto text = vendaro::app::read_command_arg<std::string>(args, command, key, error)) {
      FUZZ_CHECK(it != args.end() && it->is_string() && it->get_ref<const std::string&>() == *text);
    } else {
      FUZZ_CHECK(!error.empty());
    }
  }
}

// A report path the rules accept is absolute and names a .csv file.
void check_report_path(const std::string& path) {
  if (!vendaro::app::is_report_path(path)) return;
  FUZZ_CHECK(path.find('\0') == std::string::npos);
  FUZZ_CHECK(path.front() == '/');
}

// The program's handler, as the desktop program wires it, with the report
// written to this run's file whenever the path rules let it through.
bool program(const Invoke& call) {
  json args = call.args();
  check_arg_readers(args, call.command());
  if (call.command() == "save_csv_file" && args.contains("path") && args["path"].is_string()) {
    const std::string path = args["path"].get<std::string>();
    check_report_path(path);
    if (vendaro::app::is_report_path(path)) args["path"] = report_file.string();
  }
  bool answered = false;
  const bool known = vendaro::app::dispatch_system_command(call.command(), args, [&](CommandReply reply) {
    answered = true;
    if (reply.ok)
      call.resolve(reply.value);
    else
      call.reject(reply.error);
  });
  FUZZ_CHECK(known == is_ours(call.command()));
  FUZZ_CHECK(known == answered);
  return known;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("PATH", "", 1);  // no powershell.exe, nor anything else, can be started
  report_file = std::filesystem::temp_directory_path() / ("vendaro-fuzz-report-" + std::to_string(::getpid()) + ".csv");
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove(report_file, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the page: the application's own or another one.
  const std::string origin = data[0] % 2 == 0 ? kOrigin : "https://elsewhere.example";
  auto message = vendaro::shell::parse_bridge_message(vendaro::fuzz::as_text(data + 1, size - 1), origin);
  if (!message) return 0;
  FUZZ_CHECK(message->args.is_object());
  (void)message->args.dump(-1, ' ', false, json::error_handler_t::replace);

  bool reached = false;
  const vendaro::shell::Bridge bridge(kKey, kOrigin,
                                      {"save_csv_file", "check_lan_network", "allow_lan_port",
                                       "make_network_private", "window.show", "other"},
                                      {"save_csv_file", "check_lan_network", "allow_lan_port",
                                       "make_network_private", "other"},
                                      [&reached](const Invoke& call) {
                                        reached = true;
                                        return program(call);
                                      });
  int answers = 0;
  const Invoke call(
      message->command, std::move(message->args), [&answers](const nlohmann::ordered_json&) { ++answers; },
      [&answers](const std::string&) { ++answers; });
  bridge.dispatch(*message, call);
  // Every call is answered once; only the page with this run's key gets through.
  FUZZ_CHECK(answers == 1);
  if (reached) FUZZ_CHECK(message->origin == kOrigin && message->key == kKey);
  return 0;
}
