#pragma once
// One call of the page on the command bridge: a command name, a JSON object of
// named arguments and a promise on the page side that is answered exactly once.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vendaro::shell {

class Invoke {
 public:
  using Resolve = std::function<void(const nlohmann::ordered_json& value)>;
  using Reject = std::function<void(const std::string& message)>;

  Invoke(std::string command, nlohmann::json args, Resolve resolve, Reject reject);

  const std::string& command() const { return state_->command; }
  // Always a JSON object (a call without arguments carries {}).
  const nlohmann::json& args() const { return state_->args; }

  // Fulfils the page's promise. Later answers are dropped.
  void resolve(const nlohmann::ordered_json& value = nullptr) const;
  // Rejects the page's promise with the text. Later answers are dropped.
  void reject(const std::string& message) const;
  bool answered() const { return state_->answered; }

  // Copies share one answer: a command that finishes later (a dialog) keeps a copy.
 private:
  struct State {
    std::string command;
    nlohmann::json args;
    Resolve resolve;
    Reject reject;
    bool answered = false;
  };
  std::shared_ptr<State> state_;
};

// Handler of the program's own commands. Returns true when it knows the name;
// the call has then been answered (now or later). Returns false otherwise,
// without answering; the bridge then answers "Command {} not found".
using CommandHandler = std::function<bool(const Invoke& call)>;

// The bridge's text for a missing or ill-typed argument:
// "invalid args `{key}` for command `{command}`: {reason}".
std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason);

}  // namespace vendaro::shell
