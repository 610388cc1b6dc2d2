/*
 * Carries one page call and its answer in a State shared by all copies of the Invoke, so whichever
 * copy answers first settles the call for the others.
 */
#include "shell/invoke.h"

#include <utility>

namespace vendaro::shell {

Invoke::Invoke(std::string command, nlohmann::json args, Resolve resolve, Reject reject)
    : state_(std::make_shared<State>()) {
  state_->command = std::move(command);
  // Arguments of another kind, such as null or an array, become {}, so handlers can look up names
  // without checking the type.
  state_->args = args.is_object() ? std::move(args) : nlohmann::json::object();
  state_->resolve = std::move(resolve);
  state_->reject = std::move(reject);
}

void Invoke::resolve(const nlohmann::ordered_json& value) const {
  if (state_->answered) return;
  // Set before the callback runs, so an answer made from inside it is dropped too.
  state_->answered = true;
  if (state_->resolve) state_->resolve(value);
}

void Invoke::reject(const std::string& message) const {
  if (state_->answered) return;
  state_->answered = true;
  if (state_->reject) state_->reject(message);
}

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += reason;
  return text;
}

}  // namespace vendaro::shell
