#pragma once
// The relay's cross-origin rules, one set for every route, plus the guard
// that keeps other web pages on this PC (and DNS rebinding) out.
#include <cstdint>
#include <optional>
#include <string_view>

#include "relay/http/types.h"

namespace vendaro::relay::http {

inline constexpr std::string_view CORS_ALLOW_METHODS = "GET,POST,PUT,PATCH,DELETE";
inline constexpr std::string_view CORS_ALLOW_HEADERS = "content-type,authorization";
inline constexpr std::string_view CORS_EXPOSE_HEADERS = "content-type,content-disposition";
inline constexpr std::string_view CORS_MAX_AGE = "600";
inline constexpr std::string_view CORS_VARY = "origin, access-control-request-method, access-control-request-headers";

bool origin_allowed(std::string_view origin);

// The answer to any OPTIONS request.
Response preflight_answer(const bhttp::fields& request);

// Adds the rules' headers to an answer of a non-OPTIONS request.
void decorate_answer(const bhttp::fields& request, bhttp::fields& answer);

// A refusal when the request names a foreign Origin or a Host other than the
// relay's own address; empty when the request may go on.
std::optional<Response> foreign_request_refusal(const bhttp::fields& request, std::uint16_t port);

}  // namespace vendaro::relay::http
