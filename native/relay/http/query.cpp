#include "relay/http/query.h"

#include <algorithm>

namespace vendaro::relay::http {

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string form_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view part = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (part.empty()) continue;
    auto eq = part.find('=');
    if (eq == std::string_view::npos)
      pairs.emplace_back(form_decode(part), "");
    else
      pairs.emplace_back(form_decode(part.substr(0, eq)), form_decode(part.substr(eq + 1)));
  }
  return pairs;
}

std::optional<std::map<std::string, std::string>> query_fields(std::string_view query,
                                                               const std::vector<std::string>& names,
                                                               std::string* description) {
  std::map<std::string, std::string> found;
  for (auto& [key, value] : parse_query(query)) {
    if (std::find(names.begin(), names.end(), key) == names.end()) continue;
    if (!found.emplace(key, value).second) {
      if (description) *description = "duplicate field `" + key + "`";
      return std::nullopt;
    }
  }
  for (const auto& name : names) {
    if (!found.count(name)) {
      if (description) *description = "missing field `" + name + "`";
      return std::nullopt;
    }
  }
  return found;
}

}  // namespace vendaro::relay::http
