/*
 * Turns what a user types for the main PC's address and fingerprint into one plain form, sorts a
 * host into DNS name or IP address for TLS, and supplies the name and platform text this PC gives
 * for itself. Input that does not fit yields nothing or a message, never a partly corrected value.
 */
#include "pairing/addresses.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <climits>

#include "platform/env.h"
#include "text/letter_case.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vendaro::pairing {

namespace {

// Labels hold 1 to 63 characters with no hyphen at either end, so "pc..lan" and "pc." fail on an
// empty label. Underscores are accepted.
bool is_dns_name(std::string_view s) {
  if (s.empty() || s.size() > 253) return false;
  bool last_all_digits = true;
  size_t start = 0;
  while (true) {
    const size_t dot = s.find('.', start);
    const std::string_view label = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    last_all_digits = true;
    for (char c : label) {
      const bool digit = c >= '0' && c <= '9';
      const bool ok = digit || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
      if (!ok) return false;
      if (!digit) last_all_digits = false;
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return !last_all_digits;
}

}  // namespace

std::variant<ServerName, std::string> server_name_for(std::string_view host) {
  if (is_dns_name(host)) return ServerName{ServerName::Kind::dns, std::string(host)};
  const std::string text(host);
  unsigned char buffer[16];
  // inet_pton stops at the first NUL, so without this test an address followed by NUL and other
  // text would pass as that address.
  if (text.find('\0') == std::string::npos &&
      (inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1))
    return ServerName{ServerName::Kind::ip, text};
  return "\"" + text + "\" is not a valid address";
}

std::optional<std::string> normalize_host(std::string_view typed) {
  std::string_view host = text::trim_unicode_space(typed);
  if (host.starts_with("https://"))
    host.remove_prefix(8);
  else if (host.starts_with("http://"))
    host.remove_prefix(7);
  host = host.substr(0, host.find('/'));
  host = text::trim_unicode_space(host);
  if (host.empty() || text::contains_unicode_space(host)) return std::nullopt;
  return std::string(host);
}

std::optional<std::string> normalize_fingerprint(std::string_view typed) {
  std::string digits = text::ascii_lower(text::trim_unicode_space(typed));
  // Separators are not removed, so a fingerprint typed with colons between its bytes is too long
  // and refused.
  if (digits.size() != 64) return std::nullopt;
  for (char c : digits)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  return digits;
}

std::string device_name() {
  if (auto name = platform::env_var("COMPUTERNAME"); name && text::is_valid_utf8(*name)) return *name;
  // The zeroed extra byte keeps the text terminated even if gethostname cuts a long name short
  // without ending it.
  char buffer[HOST_NAME_MAX + 1] = {};
  if (gethostname(buffer, sizeof buffer - 1) == 0 && buffer[0] != '\0' && text::is_valid_utf8(buffer))
    return buffer;
  return "Vendaro PC";
}

std::string pairing_platform() {
#ifdef _WIN32
  return "Windows \u00b7 Vendaro";
#else
  return "Linux \u00b7 Vendaro";
#endif
}

}  // namespace vendaro::pairing
