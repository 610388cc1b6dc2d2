/*
 * Decides by name, without regard to ASCII case, which header fields cross the relay in each
 * direction. For requests, forwarded_request_headers gathers the names the Connection fields list,
 * then copies out the fields that neither that list nor the fixed drop rules hold back. For
 * answers the pieces stand apart: connection_listed_names yields names that listed can test,
 * beside dropped_answer_header. Those names are views into the header list, which has to stay
 * alive and unchanged while they are used.
 */
#include "relay/forward_headers.h"

#include <vector>

#include <boost/beast/http/rfc7230.hpp>

#include "text/letter_case.h"

namespace vendaro::relay {

namespace {

bool starts_with_lower(std::string_view name, std::string_view lower) {
  return name.size() >= lower.size() && text::equals_ignoring_ascii_case(name.substr(0, lower.size()), lower);
}

}  // namespace

// Switching on the length leaves at most three comparisons before the prefix tests. A name that
// matches no literal falls out of the switch: `sec-fetch-mode` has 14 characters, fails both
// comparisons there and is dropped by `sec-` at the end.
bool dropped_request_header(std::string_view name) {
  switch (name.size()) {
    case 2: return text::equals_ignoring_ascii_case(name, "te");
    case 4: if (text::equals_ignoring_ascii_case(name, "host")) return true; break;
    case 6: if (text::equals_ignoring_ascii_case(name, "origin")) return true; break;
    case 7: if (text::equals_ignoring_ascii_case(name, "referer") || text::equals_ignoring_ascii_case(name, "upgrade") || text::equals_ignoring_ascii_case(name, "trailer")) return true; break;
    case 10: if (text::equals_ignoring_ascii_case(name, "connection") || text::equals_ignoring_ascii_case(name, "keep-alive")) return true; break;
    case 14: if (text::equals_ignoring_ascii_case(name, "content-length") || text::equals_ignoring_ascii_case(name, "x-device-token")) return true; break;
    case 15: if (text::equals_ignoring_ascii_case(name, "accept-encoding")) return true; break;
    case 17: if (text::equals_ignoring_ascii_case(name, "transfer-encoding")) return true; break;
    default: break;
  }
  return starts_with_lower(name, "sec-") || starts_with_lower(name, "proxy-");
}

bool dropped_answer_header(std::string_view name) {
  switch (name.size()) {
    case 17: if (text::equals_ignoring_ascii_case(name, "transfer-encoding")) return true; break;
    case 14: if (text::equals_ignoring_ascii_case(name, "content-length")) return true; break;
    case 10: if (text::equals_ignoring_ascii_case(name, "connection") || text::equals_ignoring_ascii_case(name, "keep-alive")) return true; break;
    default: break;
  }
  return starts_with_lower(name, "access-control-");
}

std::vector<std::string_view> connection_listed_names(const HeaderList& headers) {
  std::vector<std::string_view> names;
  for (const auto& [name, value] : headers) {
    if (name.size() != 10 || !text::equals_ignoring_ascii_case(name, "connection")) continue;
    for (const auto& token : http::bhttp::token_list{value}) {
      const std::string_view listed_name(token.data(), token.size());
      // The usual "keep-alive" and "close" cost nothing to keep out.
      if (!dropped_answer_header(listed_name) && !text::equals_ignoring_ascii_case(listed_name, "close"))
        names.push_back(listed_name);
    }
  }
  return names;
}

bool listed(const std::vector<std::string_view>& names, std::string_view name) {
  for (const auto listed_name : names)
    if (text::equals_ignoring_ascii_case(name, listed_name)) return true;
  return false;
}

HeaderList forwarded_request_headers(const http::bhttp::fields& fields) {
  // The names a Connection header lists belong to this hop alone.
  std::vector<std::string_view> hop_names;
  // Beast keeps fields of one name next to each other, so walking on from the first match until
  // the name changes reaches every Connection field.
  for (auto it = fields.find(http::bhttp::field::connection);
       it != fields.end() && it->name() == http::bhttp::field::connection; ++it)
    for (const auto& token : http::bhttp::token_list{it->value()}) hop_names.emplace_back(token.data(), token.size());
  HeaderList out;
  for (const auto& field : fields) {
    const std::string_view name = field.name_string();
    // With `Connection: keep-alive, X-Trace`, a field `x-trace` is held back as well, though no
    // fixed rule names it.
    if (dropped_request_header(name) || listed(hop_names, name)) continue;
    // Copies, so the result does not depend on the request's fields staying alive.
    out.emplace_back(std::string(name), std::string(field.value()));
  }
  return out;
}

}  // namespace vendaro::relay
