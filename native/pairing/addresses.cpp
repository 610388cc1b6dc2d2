#include "pairing/addresses.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <climits>

#include "platform/env.h"

namespace vendaro::pairing {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f ||
         c == 0x205f || c == 0x3000;
}

// Decodes one UTF-8 sequence at `pos`; invalid bytes decode as themselves
// (never white space) with length 1.
char32_t decode_at(std::string_view s, size_t pos, size_t& length) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  size_t n = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xe ? 3 : (b0 >> 3) == 0x1e ? 4 : 0;
  if (n == 0 || pos + n > s.size()) {
    length = 1;
    return 0xfffd;
  }
  char32_t c = n == 1 ? b0 : n == 2 ? (b0 & 0x1f) : n == 3 ? (b0 & 0x0f) : (b0 & 0x07);
  for (size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xc0) != 0x80) {
      length = 1;
      return 0xfffd;
    }
    c = (c << 6) | (b & 0x3f);
  }
  length = n;
  return c;
}

bool contains_white_space(std::string_view s) {
  for (size_t pos = 0, len = 0; pos < s.size(); pos += len)
    if (is_white_space(decode_at(s, pos, len))) return true;
  return false;
}

bool valid_utf8(std::string_view s) {
  for (size_t pos = 0, len = 0; pos < s.size(); pos += len) {
    const char32_t c = decode_at(s, pos, len);
    if (c == 0xfffd && len == 1 && static_cast<unsigned char>(s[pos]) >= 0x80) return false;
    if ((c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff) return false;
    if ((len == 2 && c < 0x80) || (len == 3 && c < 0x800) || (len == 4 && c < 0x10000)) return false;
  }
  return true;
}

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

std::string_view trim_unicode_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t len = 0;
    if (!is_white_space(decode_at(text, begin, len))) break;
    begin += len;
  }
  size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last sequence.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xc0) == 0x80 && end - start < 4)
      --start;
    size_t len = 0;
    const char32_t c = decode_at(text, start, len);
    if (start + len != end || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::variant<ServerName, std::string> server_name_for(std::string_view host) {
  if (is_dns_name(host)) return ServerName{ServerName::Kind::dns, std::string(host)};
  const std::string text(host);
  unsigned char buffer[16];
  if (text.find('\0') == std::string::npos &&
      (inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1))
    return ServerName{ServerName::Kind::ip, text};
  return "\"" + text + "\" is not a valid address";
}

std::optional<std::string> normalize_host(std::string_view typed) {
  std::string_view text = trim_unicode_space(typed);
  if (text.starts_with("https://"))
    text.remove_prefix(8);
  else if (text.starts_with("http://"))
    text.remove_prefix(7);
  text = text.substr(0, text.find('/'));
  text = trim_unicode_space(text);
  if (text.empty() || contains_white_space(text)) return std::nullopt;
  return std::string(text);
}

std::optional<std::string> normalize_fingerprint(std::string_view typed) {
  std::string text(trim_unicode_space(typed));
  if (text.size() != 64) return std::nullopt;
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  return text;
}

std::string device_name() {
  if (auto name = platform::env_var("COMPUTERNAME"); name && valid_utf8(*name)) return *name;
  char buffer[HOST_NAME_MAX + 1] = {};
  if (gethostname(buffer, sizeof buffer - 1) == 0 && buffer[0] != '\0' && valid_utf8(buffer))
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
