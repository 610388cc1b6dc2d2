/*
 * Reduces a request target to a path with its query, accepting a full http URL only when its
 * authority is this relay's loopback address or localhost with the port.
 */
#include "relay/http/request_target.h"

#include <array>

#include "text/letter_case.h"

namespace vendaro::relay::http {

std::optional<std::string> own_target(std::string_view target, std::uint16_t port) {
  if (target.starts_with('/')) return std::string(target);
  constexpr std::string_view SCHEME = "http://";
  if (target.size() < SCHEME.size() || !text::equals_ignoring_ascii_case(target.substr(0, SCHEME.size()), SCHEME))
    return std::nullopt;
  const auto rest = target.substr(SCHEME.size());
  const auto end = rest.find_first_of("/?#");
  const auto authority = rest.substr(0, end);
  const std::string suffix = ":" + std::to_string(port);
  const std::array<std::string, 2> own{"127.0.0.1" + suffix, "localhost" + suffix};
  bool ours = false;
  for (const auto& name : own) ours = ours || text::equals_ignoring_ascii_case(authority, name);
  if (!ours) return std::nullopt;
  if (end == std::string_view::npos) return "/";
  if (rest[end] == '#') return std::nullopt;
  if (rest[end] == '?') return "/" + std::string(rest.substr(end));
  return std::string(rest.substr(end));
}

}  // namespace vendaro::relay::http
