/*
 * Reads single arguments out of the JSON object the page sends with a command, as a string or a
 * 16-bit unsigned integer. Both readers look the key up first, then check the JSON type without
 * converting between types. On success they return the value and leave `error` untouched; on
 * failure they return nullopt and fill `error` with a text naming the key, the command and the
 * reason.
 */
#include <cstdint>
#include <string>

#include "app/commands/system_commands.h"

namespace vendaro::app {
namespace {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

// What the page sent instead, for the reason text.
std::string found(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "the number " + value.dump();
    default: return "an unreadable value";
  }
}

// Returns null if args is no object or lacks the key. A key holding JSON null is found, so it is
// reported as a wrong type and not as missing. The pointer is valid only as long as args.
const nlohmann::json* find_arg(const nlohmann::json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

}  // namespace

template <>
std::optional<std::string> read_command_arg<std::string>(const nlohmann::json& args,
                                                         std::string_view command,
                                                         std::string_view key, std::string& error) {
  const nlohmann::json* value = find_arg(args, key);
  if (value == nullptr) {
    error = invalid_args(key, command, "the argument is missing");
    return std::nullopt;
  }
  if (!value->is_string()) {
    error = invalid_args(key, command, "expected a string, found " + found(*value));
    return std::nullopt;
  }
  return value->get<std::string>();
}

template <>
std::optional<std::uint16_t> read_command_arg<std::uint16_t>(const nlohmann::json& args,
                                                             std::string_view command,
                                                             std::string_view key,
                                                             std::string& error) {
  const nlohmann::json* value = find_arg(args, key);
  if (value == nullptr) {
    error = invalid_args(key, command, "the argument is missing");
    return std::nullopt;
  }
  // Integers only: 80.0 and "8080" are refused like any other type.
  if (value->is_number_unsigned() && value->get<std::uint64_t>() <= 65535)
    return static_cast<std::uint16_t>(value->get<std::uint64_t>());
  // is_number_integer() is also true for unsigned values, so those are excluded here: 65536 has
  // already failed above and goes straight to the error. A signed value is range-checked before
  // the cast, so -1 is refused and not wrapped to 65535.
  if (value->is_number_integer() && !value->is_number_unsigned()) {
    auto n = value->get<std::int64_t>();
    if (n >= 0 && n <= 65535) return static_cast<std::uint16_t>(n);
  }
  error = invalid_args(key, command, "expected an integer from 0 to 65535, found " + found(*value));
  return std::nullopt;
}

}  // namespace vendaro::app
