/*
 * Splits a query string into decoded pairs, from which query_fields picks a required set, stopping
 * at the first repeated or missing name.
 */
#include "relay/http/query.h"

#include <algorithm>

#include "text/hex.h"

namespace vendaro::relay::http {

std::string form_decode(std::string_view text) { return text::percent_decode(text, /*plus_is_space=*/true); }

std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view part = query.substr(0, amp);
    // The npos case needs its own branch: npos + 1 wraps to 0, which would keep the same text and
    // loop forever.
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (part.empty()) continue;
    // Splitting comes before decoding, so an escaped '&' or '=' stays inside its key or value.
    // Only the first '=' counts: "a=b=c" gives "a" and "b=c".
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
    // Skipped before the duplicate check, so an unknown key may repeat.
    if (std::find(names.begin(), names.end(), key) == names.end()) continue;
    if (!found.emplace(key, value).second) {
      if (description) *description = "duplicate field `" + key + "`";
      return std::nullopt;
    }
  }
  // Runs after all pairs are read, so a repeated field is reported ahead of a missing one.
  for (const auto& name : names) {
    if (!found.count(name)) {
      if (description) *description = "missing field `" + name + "`";
      return std::nullopt;
    }
  }
  return found;
}

}  // namespace vendaro::relay::http
