#pragma once
// The native side of the command bridge: who may call, what they may call,
// and where each call goes.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/invoke.h"

namespace vendaro::shell {

// One message of the page script, as it arrives.
struct BridgeMessage {
  std::string origin;   // origin of the page that sent it
  std::string key;      // the per-run key the page script was given
  std::string command;
  nlohmann::json args;  // an object
};

// Parses the page script's message text {"key","command","args"}; nothing
// when it is not that shape.
std::optional<BridgeMessage> parse_bridge_message(std::string_view text, std::string origin);

class Bridge {
 public:
  using Command = std::function<void(const Invoke& call)>;

  Bridge(std::string key, std::string page_origin, std::set<std::string> granted,
         std::set<std::string> program_commands, CommandHandler program);

  // A command of one of the shell's own groups.
  void add_command(std::string name, Command command);

  // Checks the call's origin, key and grant, then runs it or refuses it.
  // A refused call never reaches a command.
  void dispatch(const BridgeMessage& message, const Invoke& call) const;

  bool knows(std::string_view command) const;
  bool granted(std::string_view command) const { return granted_.contains(std::string(command)); }
  const std::string& key() const { return key_; }

 private:
  std::string key_;
  std::string page_origin_;
  std::set<std::string> granted_;
  std::set<std::string> program_commands_;
  CommandHandler program_;
  std::map<std::string, Command, std::less<>> commands_;
};

// A fresh random key for this run (32 hexadecimal digits).
std::string make_bridge_key();

}  // namespace vendaro::shell
