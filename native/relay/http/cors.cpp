/*
 * Applies one set of cross-origin rules to requests and answers. foreign_request_refusal judges a
 * request by its Origin and Host, while preflight_answer and decorate_answer write the headers a
 * browser checks, both through allow_origin. An Origin counts as allowed when it equals an entry
 * of ALLOWED_ORIGINS character for character.
 */
#include "relay/http/cors.h"

#include <algorithm>
#include <string>

#include "relay/error_response.h"
#include "relay/origins.h"

namespace vendaro::relay::http {

bool origin_allowed(std::string_view origin) {
  return std::find(ALLOWED_ORIGINS.begin(), ALLOWED_ORIGINS.end(), origin) != ALLOWED_ORIGINS.end();
}

namespace {
void allow_origin(const bhttp::fields& request, bhttp::fields& answer) {
  auto origin = request.find(bhttp::field::origin);
  // A missing or unlisted Origin gets no allow header, and the browser then keeps the answer from
  // the page.
  if (origin != request.end() && origin_allowed(origin->value()))
    answer.set(bhttp::field::access_control_allow_origin, origin->value());
}
}  // namespace

Response preflight_answer(const bhttp::fields& request) {
  Response res{bhttp::status::ok, 11};
  res.set(bhttp::field::vary, CORS_VARY);
  allow_origin(request, res.base());
  res.set(bhttp::field::access_control_allow_methods, CORS_ALLOW_METHODS);
  res.set(bhttp::field::access_control_allow_headers, CORS_ALLOW_HEADERS);
  res.set(bhttp::field::access_control_max_age, CORS_MAX_AGE);
  res.prepare_payload();
  return res;
}

void decorate_answer(const bhttp::fields& request, bhttp::fields& answer) {
  // Our headers replace any of the same name the answer (a main PC's) carried;
  // our Vary goes after the answer's own.
  answer.erase(bhttp::field::access_control_allow_origin);
  allow_origin(request, answer);
  answer.set(bhttp::field::access_control_expose_headers, CORS_EXPOSE_HEADERS);
  answer.insert(bhttp::field::vary, CORS_VARY);
}

std::optional<Response> foreign_request_refusal(const bhttp::fields& request, std::uint16_t port) {
  auto refuse = [] {
    return error_response(403, "ORIGIN_NOT_ALLOWED", "This request did not come from the point-of-sale window.");
  };
  auto origin = request.find(bhttp::field::origin);
  // A request without an Origin goes on to the Host test, since browsers leave that header out of
  // some requests.
  if (origin != request.end() && !origin_allowed(origin->value())) return refuse();
  auto host = request.find(bhttp::field::host);
  const std::string suffix = ":" + std::to_string(port);
  if (host == request.end()) return refuse();
  std::string_view value = host->value();
  // The port is part of the match: for port 8080 `localhost:8080` passes, while `localhost` alone
  // is refused.
  if (value != "127.0.0.1" + suffix && value != "localhost" + suffix) return refuse();
  return std::nullopt;
}

}  // namespace vendaro::relay::http
