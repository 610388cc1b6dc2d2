#pragma once
#include <string_view>

#include <nlohmann/json.hpp>

#include "relay/http/types.h"

namespace vendaro::relay {

// 503 KESTA_NOT_PAIRED's message.
inline constexpr std::string_view NOT_PAIRED_MESSAGE = "This PC is not paired with the main PC yet.";

// Every error the relay itself produces:
// {"error":{"code":<code>,"message":<message>}} as application/json.
http::Response error_response(unsigned status, std::string_view code, std::string_view message);

// 200 with the value as compact JSON, object members in ascending key order.
http::Response json_answer(const nlohmann::json& value);

}  // namespace vendaro::relay
