#include "relay/forward_headers.h"

namespace vendaro::relay {

namespace {

// `lower` is already lower case; nothing is allocated for the test.
bool equals_lower(std::string_view name, std::string_view lower) {
  if (name.size() != lower.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

bool starts_with_lower(std::string_view name, std::string_view lower) {
  return name.size() >= lower.size() && equals_lower(name.substr(0, lower.size()), lower);
}

}  // namespace

bool dropped_request_header(std::string_view name) {
  switch (name.size()) {
    case 2: return equals_lower(name, "te");
    case 4: if (equals_lower(name, "host")) return true; break;
    case 6: if (equals_lower(name, "origin")) return true; break;
    case 7: if (equals_lower(name, "referer") || equals_lower(name, "upgrade")) return true; break;
    case 10: if (equals_lower(name, "connection") || equals_lower(name, "keep-alive")) return true; break;
    case 14: if (equals_lower(name, "content-length") || equals_lower(name, "x-device-token")) return true; break;
    case 15: if (equals_lower(name, "accept-encoding")) return true; break;
    case 17: if (equals_lower(name, "transfer-encoding")) return true; break;
    default: break;
  }
  return starts_with_lower(name, "sec-") || starts_with_lower(name, "proxy-");
}

bool dropped_answer_header(std::string_view name) {
  switch (name.size()) {
    case 17: if (equals_lower(name, "transfer-encoding")) return true; break;
    case 14: if (equals_lower(name, "content-length")) return true; break;
    case 10: if (equals_lower(name, "connection") || equals_lower(name, "keep-alive")) return true; break;
    default: break;
  }
  return starts_with_lower(name, "access-control-");
}

pairing::HeaderList forwarded_request_headers(const http::bhttp::fields& fields) {
  pairing::HeaderList out;
  for (const auto& field : fields) {
    const std::string_view name = field.name_string();
    if (!dropped_request_header(name)) out.emplace_back(std::string(name), std::string(field.value()));
  }
  return out;
}

}  // namespace vendaro::relay
