/*
 * Parses JSON text strictly and turns faults into readable descriptions. parse_json_strict follows
 * the parser through a callback that tests the depth and collects member names, then checks the
 * finished result; parse_json_body wraps it and sorts a fault into syntax or shape. The remaining
 * functions word the messages for code that reads fields from a parsed value.
 */
#include "relay/http/json_body.h"

#include <set>
#include <vector>

namespace vendaro::relay::http {

using E = nlohmann::json::parse_event_t;

std::optional<nlohmann::json> parse_json_strict(std::string_view text, std::string* description,
                                                bool* duplicate) {
  // Reading stops at the first container too deep: read on, the parser
  // would keep a record of every level it refused (a text of brackets alone
  // would take several times its size in memory).
  struct TooDeep {};
  // One set of names for each object open at the moment, innermost last, so `{"a":{"b":1},"b":2}`
  // holds no duplicate.
  std::vector<std::set<std::string>> keys;
  std::string repeated;
  auto callback = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    if (vendaro::text::opens_too_deep(depth, event)) throw TooDeep{};
    if (event == E::object_start) {
      keys.emplace_back();
    } else if (event == E::object_end) {
      if (!keys.empty()) keys.pop_back();
    } else if (event == E::key && !keys.empty()) {
      const auto& name = parsed.get_ref<const std::string&>();
      // Parsing goes on after a repeat, so a syntax error further on takes precedence:
      // `{"a":1,"a":2}` is reported as duplicate field `a`, the same text without its closing
      // brace as a parse error.
      if (!keys.back().insert(name).second && repeated.empty()) repeated = name;
    }
    // Returning false would discard the value from the result.
    return true;
  };
  const auto fail = [&](std::string why, bool twice) -> std::optional<nlohmann::json> {
    if (description) *description = std::move(why);
    if (duplicate) *duplicate = twice;
    return std::nullopt;
  };
  try {
    // The last two arguments make faults throw and comments count as errors.
    auto value = nlohmann::json::parse(text.begin(), text.end(), callback, true, false);
    if (!repeated.empty()) return fail("duplicate field `" + repeated + "`", true);
    // The parser stopped at a NUL byte as at the end: what follows it was
    // never read.
    if (auto place = vendaro::text::nul_byte_place(text)) return fail("trailing characters at " + *place, false);
    return value;
  } catch (const TooDeep&) {
    return fail("recursion limit exceeded", false);
  } catch (const nlohmann::json::exception& e) {
    return fail(e.what(), false);
  }
}

JsonBody parse_json_body(std::string_view text) {
  JsonBody out;
  bool duplicate = false;
  out.value = parse_json_strict(text, &out.description, &duplicate);
  out.wrong_shape = !out.value && duplicate;
  return out;
}

std::string json_type_name(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string: return "string " + value.dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

std::string missing_field(std::string_view name) { return "missing field `" + std::string(name) + "`"; }

// For the number 5 and `a string` this gives: invalid type: integer `5`, expected a string.
std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + json_type_name(value) + ", expected " + std::string(expected);
}

}  // namespace vendaro::relay::http
