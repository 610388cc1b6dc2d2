#include "text/json_value.h"

namespace vendaro::text {

// The parser names the number of open containers around each one it starts.
bool opens_too_deep(int depth, nlohmann::json::parse_event_t event) {
  using E = nlohmann::json::parse_event_t;
  return (event == E::object_start || event == E::array_start) && depth >= MAX_JSON_DEPTH;
}

std::optional<nlohmann::json> parse_json_value(std::string_view text) {
  bool deep = false;
  auto callback = [&deep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    if (!opens_too_deep(depth, event)) return true;
    deep = true;
    return false;
  };
  auto value = nlohmann::json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
  if (value.is_discarded() || deep) return std::nullopt;
  return value;
}

}  // namespace vendaro::text
