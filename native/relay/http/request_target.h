#pragma once
// Which request targets the relay serves: a path (origin form), or a full
// URL that names the relay itself, read as its path. Anything else (another
// server's URL, an authority, "*") names nothing here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vendaro::relay::http {

// The target as a path and query, or none when it is not one of ours.
std::optional<std::string> own_target(std::string_view target, std::uint16_t port);

}  // namespace vendaro::relay::http
