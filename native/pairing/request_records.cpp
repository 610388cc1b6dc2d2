/*
 * Reads JSON request bodies into typed records by means of a table of fields. read_target and
 * read_pair_input list their fields in order, each with a lambda that writes straight into the
 * record being built; read_record walks that table over an object by key or over an array by
 * position. The first error stops the reading and is returned as text in place of the record, so a
 * half-filled record never leaves here.
 */
#include "pairing/request_records.h"

#include <functional>
#include <optional>
#include <vector>

#include "pairing/addresses.h"
#include "relay/http/json_body.h"

namespace vendaro::pairing {

namespace {

using nlohmann::json;
using relay::http::invalid_type;
using relay::http::missing_field;

// One field of a record: its key, whether it may be left out, and how its
// value is read (an error description, or nothing on success).
struct Field {
  const char* key;
  bool optional;
  std::function<std::optional<std::string>(const json&)> read;
};

std::optional<std::string> read_string(const json& value, std::string& into) {
  if (!value.is_string()) return invalid_type(value, "a string");
  into = value.get<std::string>();
  return std::nullopt;
}

// Only JSON integers pass, so 8080.0 and "8080" are type errors, while 70000 and -1 are out of
// range. Unsigned values are compared as unsigned, since one above the signed 64-bit range could
// turn negative when read as signed.
std::optional<std::string> read_port(const json& value, std::uint16_t& into) {
  if (!value.is_number_integer()) return invalid_type(value, "u16");
  const bool fits = value.is_number_unsigned() ? value.get<std::uint64_t>() <= 65535
                                               : value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= 65535;
  if (!fits) return "invalid value: integer `" + value.dump() + "`, expected u16";
  into = static_cast<std::uint16_t>(value.get<std::int64_t>());
  return std::nullopt;
}

std::optional<std::string> read_record(const json& body, const std::vector<Field>& fields, const char* name) {
  if (body.is_object()) {
    // Duplicate keys were refused by the body reader already.
    for (const auto& field : fields) {
      const auto it = body.find(field.key);
      if (it == body.end()) {
        // The default the caller put in the record stays. A key present with null is not left out:
        // it goes to the field's reader.
        if (field.optional) continue;
        return missing_field(field.key);
      }
      if (auto error = field.read(*it)) return error;
    }
    return std::nullopt;
  }
  if (body.is_array()) {
    const std::string expected = "struct " + std::string(name) + " with " + std::to_string(fields.size()) +
                                 " elements";
    size_t index = 0;
    for (const auto& field : fields) {
      // Positions cannot be skipped: a PairInput array of two valid elements fills host and port,
      // then fails at code with "invalid length 2, expected struct PairInput with 4 elements".
      if (index >= body.size()) {
        if (field.optional) continue;
        return "invalid length " + std::to_string(body.size()) + ", expected " + expected;
      }
      if (auto error = field.read(body[index])) return error;
      ++index;
    }
    // Checked after the fields, so a wrong type in a listed element is reported ahead of surplus
    // elements.
    if (index < body.size()) return "invalid length " + std::to_string(body.size()) + ", expected " + expected;
    return std::nullopt;
  }
  return invalid_type(body, "struct " + std::string(name));
}

}  // namespace

std::variant<Target, std::string> read_target(const nlohmann::json& body) {
  Target t;
  t.port = DEFAULT_MAIN_PC_PORT;
  const std::vector<Field> fields = {
      {"host", false, [&](const json& v) { return read_string(v, t.host); }},
      {"port", true, [&](const json& v) { return read_port(v, t.port); }},
  };
  if (auto error = read_record(body, fields, "Target")) return *error;
  return t;
}

std::variant<PairInput, std::string> read_pair_input(const nlohmann::json& body) {
  PairInput p;
  p.port = DEFAULT_MAIN_PC_PORT;
  const std::vector<Field> fields = {
      {"host", false, [&](const json& v) { return read_string(v, p.host); }},
      {"port", true, [&](const json& v) { return read_port(v, p.port); }},
      {"code", false, [&](const json& v) { return read_string(v, p.code); }},
      {"fingerprint", false, [&](const json& v) { return read_string(v, p.fingerprint); }},
  };
  if (auto error = read_record(body, fields, "PairInput")) return *error;
  return p;
}

}  // namespace vendaro::pairing
