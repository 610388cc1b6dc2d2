#include "text/json_value.h"

#include <algorithm>

namespace vendaro::text {

// The parser names the number of open containers around each one it starts.
bool opens_too_deep(int depth, nlohmann::json::parse_event_t event) {
  using E = nlohmann::json::parse_event_t;
  return (event == E::object_start || event == E::array_start) && depth >= MAX_JSON_DEPTH;
}

std::optional<std::string> nul_byte_place(std::string_view text) {
  const auto at = text.find('\0');
  if (at == std::string_view::npos) return std::nullopt;
  const auto line_start = text.rfind('\n', at);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
  const std::size_t column = line_start == std::string_view::npos ? at + 1 : at - line_start;
  return "line " + std::to_string(line) + " column " + std::to_string(column);
}

std::optional<nlohmann::json> parse_json_value(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  // Stopped at the first container too deep: read on, the parser would keep
  // a record of every level it refused.
  struct TooDeep {};
  auto callback = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    if (opens_too_deep(depth, event)) throw TooDeep{};
    return true;
  };
  try {
    auto value = nlohmann::json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
  } catch (const TooDeep&) {
    return std::nullopt;
  }
}

}  // namespace vendaro::text
