#pragma once
// The program's own commands on the command bridge: save_csv_file,
// check_lan_network, allow_lan_port and make_network_private. Each runs to
// its end on the calling thread (the shell's main thread) before it answers.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace vendaro::app {

// The answer to one bridge call: a JSON value (null for the commands that
// return nothing), or a failure text the page receives as the rejection.
struct CommandReply {
  bool ok = true;
  nlohmann::ordered_json value;  // ordered: LanNetworkState keeps its member order
  std::string error;

  static CommandReply resolved(nlohmann::ordered_json value = nullptr) {
    return {true, std::move(value), {}};
  }
  static CommandReply rejected(std::string text) { return {false, nullptr, std::move(text)}; }
};

// Runs the command `name` with its JSON object of arguments. Nothing when the
// name is none of the four (compared byte for byte): the shell answers those.
std::optional<CommandReply> dispatch_system_command(std::string_view name,
                                                    const nlohmann::json& args);

// The same with an answering callback: true when the call was one of ours
// and has been answered, false (and `answer` not called) otherwise.
bool dispatch_system_command(std::string_view name, const nlohmann::json& args,
                             const std::function<void(CommandReply)>& answer);

// Reads argument `key` of a call to `command` as T (std::string or
// std::uint16_t). When it is missing or of another JSON type, `error` gets
// "invalid args `{key}` for command `{command}`: {reason}" and nothing is returned.
template <class T>
std::optional<T> read_command_arg(const nlohmann::json& args, std::string_view command,
                                  std::string_view key, std::string& error);
template <>
std::optional<std::string> read_command_arg<std::string>(const nlohmann::json&, std::string_view,
                                                         std::string_view, std::string&);
template <>
std::optional<std::uint16_t> read_command_arg<std::uint16_t>(const nlohmann::json&,
                                                             std::string_view, std::string_view,
                                                             std::string&);

// Whether save_csv_file may write to `path`: absolute, its last component's
// extension "csv" in any letter case, and no NUL byte in it.
bool is_report_path(std::string_view path);

CommandReply save_csv_file(const std::string& path, const std::string& contents);
CommandReply check_lan_network(std::uint16_t port);
CommandReply allow_lan_port(std::uint16_t port);
CommandReply make_network_private(const std::string& interface_name);

// Starts `program` elevated through PowerShell's Start-Process -Verb RunAs and
// waits for it. true / false: PowerShell ended with exit code 0 / another
// code; a string: the operating system's error text (PowerShell could not be
// started or waited for).
std::variant<bool, std::string> run_elevated(std::string_view program,
                                             std::string_view argument_text);

}  // namespace vendaro::app
