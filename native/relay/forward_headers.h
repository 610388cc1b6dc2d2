#pragma once
// Which headers cross the relay on the way to the main PC and back.
#include <string_view>
#include <vector>

#include "relay/http/types.h"
#include "relay/main_pc_messages.h"

namespace vendaro::relay {

// Hop-by-hop, browser-context and credential headers the main PC must not
// see from the page (names compared without regard to case).
bool dropped_request_header(std::string_view name);
// Framing headers and the main PC's own cross-origin headers.
bool dropped_answer_header(std::string_view name);

// The names an answer's Connection headers list: its own hop's, not passed on.
std::vector<std::string_view> connection_listed_names(const HeaderList& headers);
bool listed(const std::vector<std::string_view>& names, std::string_view name);

// The request's headers that pass, every value in the order received; the
// names its Connection header lists do not pass either.
HeaderList forwarded_request_headers(const http::bhttp::fields& fields);

}  // namespace vendaro::relay
