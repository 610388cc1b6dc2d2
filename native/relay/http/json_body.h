#pragma once
// Reading a JSON request body the way the relay's routes expect: valid JSON
// (400 otherwise), and no object giving one member twice (422).
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "text/json_value.h"

namespace vendaro::relay::http {

struct JsonBody {
  std::optional<nlohmann::json> value;
  // When value is empty: the reader's description, and whether the fault is
  // the shape (422) rather than the syntax (400).
  std::string description;
  bool wrong_shape = false;
};

JsonBody parse_json_body(std::string_view text);

using text::MAX_JSON_DEPTH;

// Strict JSON text parse with duplicate-member detection, shared with the
// readers of our own files. Empty optional on any fault.
std::optional<nlohmann::json> parse_json_strict(std::string_view text, std::string* description = nullptr,
                                                bool* duplicate = nullptr);

// The reader of answers from other programs.
using text::parse_json_value;

// Helpers for record readers: descriptions in the usual wording.
std::string json_type_name(const nlohmann::json& value);
std::string missing_field(std::string_view name);
std::string invalid_type(const nlohmann::json& value, std::string_view expected);

}  // namespace vendaro::relay::http
