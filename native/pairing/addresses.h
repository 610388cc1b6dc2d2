#pragma once
// Address and fingerprint texts as the user types them.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vendaro::pairing {

inline constexpr unsigned short DEFAULT_MAIN_PC_PORT = 7443;

// 422 ADDRESS_INVALID's message, for a typed address normalize_host refuses.
inline constexpr std::string_view ADDRESS_INVALID_MESSAGE = "Type the main PC address, e.g. 192.168.1.10.";

// The TLS server name of a host: a DNS name gets server-name indication, an
// IP address none.
struct ServerName {
  enum class Kind { dns, ip } kind;
  std::string text;
};

// A ServerName, or "\"{host}\" is not a valid address".
std::variant<ServerName, std::string> server_name_for(std::string_view host);

// Trims Unicode white space, drops one "https://" or "http://" prefix and
// everything from the first "/". Nothing when the rest is empty or holds
// white space.
std::optional<std::string> normalize_host(std::string_view typed);

// Trimmed, lower-cased, and exactly 64 hex digits; else nothing.
std::optional<std::string> normalize_fingerprint(std::string_view typed);

// This PC's name for the main PC's device list.
std::string device_name();
// "Linux · Vendaro" (or "Windows · Vendaro").
std::string pairing_platform();

}  // namespace vendaro::pairing
