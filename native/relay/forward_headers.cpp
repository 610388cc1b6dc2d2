#include "relay/forward_headers.h"

#include "text/letter_case.h"

namespace vendaro::relay {

namespace {

bool starts_with_lower(std::string_view name, std::string_view lower) {
  return name.size() >= lower.size() && text::equals_ignoring_ascii_case(name.substr(0, lower.size()), lower);
}

}  // namespace

bool dropped_request_header(std::string_view name) {
  switch (name.size()) {
    case 2: return text::equals_ignoring_ascii_case(name, "te");
    case 4: if (text::equals_ignoring_ascii_case(name, "host")) return true; break;
    case 6: if (text::equals_ignoring_ascii_case(name, "origin")) return true; break;
    case 7: if (text::equals_ignoring_ascii_case(name, "referer") || text::equals_ignoring_ascii_case(name, "upgrade")) return true; break;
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

pairing::HeaderList forwarded_request_headers(const http::bhttp::fields& fields) {
  pairing::HeaderList out;
  for (const auto& field : fields) {
    const std::string_view name = field.name_string();
    if (!dropped_request_header(name)) out.emplace_back(std::string(name), std::string(field.value()));
  }
  return out;
}

}  // namespace vendaro::relay
