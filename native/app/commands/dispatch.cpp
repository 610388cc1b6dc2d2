/*
 * Maps a command name to the function that carries it out, after reading that command's arguments
 * from JSON. A bad argument gives a rejected reply, while an empty optional means the name belongs
 * to someone else, so callers must keep the two apart. The callback overload rests on the first
 * and turns that difference into its bool.
 */
#include <string>

#include "app/commands/system_commands.h"

namespace vendaro::app {

std::optional<CommandReply> dispatch_system_command(std::string_view name,
                                                    const nlohmann::json& args) {
  std::string error;
  // Arguments are read in order and the first failure answers, so with both missing the error
  // speaks of "path".
  if (name == "save_csv_file") {
    auto path = read_command_arg<std::string>(args, name, "path", error);
    if (!path) return CommandReply::rejected(error);
    auto contents = read_command_arg<std::string>(args, name, "contents", error);
    if (!contents) return CommandReply::rejected(error);
    return save_csv_file(*path, *contents);
  }
  // Both commands take just a port, so they share the read; `name` still goes into the error text.
  if (name == "check_lan_network" || name == "allow_lan_port") {
    auto port = read_command_arg<std::uint16_t>(args, name, "port", error);
    if (!port) return CommandReply::rejected(error);
    return name == "check_lan_network" ? check_lan_network(*port) : allow_lan_port(*port);
  }
  if (name == "make_network_private") {
    auto interface_name = read_command_arg<std::string>(args, name, "interface", error);
    if (!interface_name) return CommandReply::rejected(error);
    return make_network_private(*interface_name);
  }
  return std::nullopt;
}

bool dispatch_system_command(std::string_view name, const nlohmann::json& args,
                             const std::function<void(CommandReply)>& answer) {
  auto reply = dispatch_system_command(name, args);
  if (!reply) return false;
  answer(std::move(*reply));
  return true;
}

}  // namespace vendaro::app
