/*
 * Looks up an environment variable, telling an unset one (nullopt) from one set to empty text.
 */
#include "platform/env.h"

#include <cstdlib>
#include <string>

namespace vendaro::platform {

std::optional<std::string> env_var(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace vendaro::platform
