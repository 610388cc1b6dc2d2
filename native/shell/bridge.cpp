/*
 * Turns a page's message text into a checked command call. parse_bridge_message rejects text that
 * is not an object with a string key and a string command; dispatch then compares origin and key
 * with the values fixed at construction, looks the name up and tests the grant before a handler
 * runs. Names come from two sources, the commands registered with add_command and the set answered
 * by the program's one handler, and the registered ones are tried first.
 */
#include "shell/bridge.h"

#include <random>
#include <utility>

#include "text/hex.h"
#include "text/json_value.h"

namespace vendaro::shell {

std::optional<BridgeMessage> parse_bridge_message(std::string_view text, std::string origin) {
  // Any page may post here, so the message is read with the depth limit
  // before anything else is looked at.
  auto parsed = vendaro::text::parse_json_value(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  auto& value = *parsed;
  auto key = value.find("key");
  auto command = value.find("command");
  if (key == value.end() || !key->is_string() || command == value.end() || !command->is_string())
    return std::nullopt;
  BridgeMessage message;
  message.origin = std::move(origin);
  message.key = key->get<std::string>();
  message.command = command->get<std::string>();
  auto args = value.find("args");
  // Missing args, or args that are not an object, become an empty object, so "args":5 still parses
  // and handlers can look arguments up without a type check.
  message.args = args != value.end() && args->is_object() ? std::move(*args) : nlohmann::json::object();
  return message;
}

Bridge::Bridge(std::string key, std::string page_origin, std::set<std::string> granted,
               std::set<std::string> program_commands, CommandHandler program)
    : key_(std::move(key)),
      page_origin_(std::move(page_origin)),
      granted_(std::move(granted)),
      program_commands_(std::move(program_commands)),
      program_(std::move(program)) {}

void Bridge::add_command(std::string name, Command command) {
  commands_.insert_or_assign(std::move(name), std::move(command));
}

bool Bridge::knows(std::string_view command) const {
  return commands_.contains(command) || program_commands_.contains(std::string(command));
}

void Bridge::dispatch(const BridgeMessage& message, const Invoke& call) const {
  if (message.origin != page_origin_) {
    call.reject("The command bridge answers only the application's own pages.");
    return;
  }
  if (message.key != key_) {
    call.reject("The command bridge refused a call without this run's key.");
    return;
  }
  const std::string& name = message.command;
  // knows comes before granted, so a name in neither source is reported as not found even if it
  // was granted.
  if (!knows(name)) {
    call.reject("Command " + name + " not found");
    return;
  }
  if (!granted(name)) {
    call.reject("Command " + name + " not allowed for this window");
    return;
  }
  if (auto it = commands_.find(name); it != commands_.end()) {
    it->second(call);
    return;
  }
  // An empty program_ or a false return means the program did not take the call, so it is refused
  // here.
  if (!program_ || !program_(call)) call.reject("Command " + name + " not found");
}

std::string make_bridge_key() {
  std::random_device device;  // the system's random source
  unsigned char bytes[16];
  for (auto& b : bytes) b = static_cast<unsigned char>(device());
  return text::lower_hex(bytes, sizeof bytes);
}

}  // namespace vendaro::shell
