#pragma once
// The framework's own plain-text refusals (not the error envelope).
#include <string_view>

#include "relay/http/types.h"

namespace vendaro::relay::http {

Response plain_text(unsigned status, std::string_view body);
Response method_not_allowed();
Response unsupported_json_content_type();
Response json_body_too_large();
Response json_body_unreadable(std::string_view description);
Response json_body_malformed(std::string_view description);
Response json_body_mistyped(std::string_view description);
Response query_rejected(std::string_view description);

// True for application/json and application/*+json, parameters allowed.
bool is_json_content_type(std::string_view value);

}  // namespace vendaro::relay::http
