/*
 * Builds whole text answers for refused requests and decides whether a Content-Type value means
 * JSON. Refusals with a body go through plain_text, which sets status, type and length together;
 * the server adds keep-alive and cross-origin fields just before writing.
 */
#include "relay/http/plain_answers.h"

#include <cctype>
#include <string>

#include "text/letter_case.h"

namespace vendaro::relay::http {

Response plain_text(unsigned status, std::string_view body) {
  Response res{static_cast<bhttp::status>(status), 11};
  res.set(bhttp::field::content_type, "text/plain; charset=utf-8");
  res.body() = std::string(body);
  // Must come after the body is set, since Content-Length is computed from it.
  res.prepare_payload();
  return res;
}

Response method_not_allowed() {
  Response res{bhttp::status::method_not_allowed, 11};
  // With no body this writes Content-Length: 0, so a client on a kept connection knows the answer
  // has ended.
  res.prepare_payload();
  return res;
}

Response unsupported_json_content_type() {
  return plain_text(415, "Expected request with `Content-Type: application/json`");
}

Response json_body_too_large() {
  return plain_text(413, "Failed to buffer the request body: length limit exceeded");
}

Response json_body_unreadable(std::string_view description) {
  return plain_text(400, "Failed to buffer the request body: " + std::string(description));
}

Response json_body_malformed(std::string_view description) {
  return plain_text(400, "Failed to parse the request body as JSON: " + std::string(description));
}

Response json_body_mistyped(std::string_view description) {
  return plain_text(422,
                    "Failed to deserialize the JSON body into the target type: " + std::string(description));
}

Response query_rejected(std::string_view description) {
  return plain_text(400, "Failed to deserialize query string: " + std::string(description));
}

bool is_json_content_type(std::string_view value) {
  // Without a ';' find gives npos and the whole value is kept. "Application/Problem+JSON;
  // charset=utf-8" ends up as "application/problem+json" and is accepted.
  std::string mime(value.substr(0, value.find(';')));
  auto trim = [](std::string& s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(s.begin());
  };
  trim(mime);
  mime = text::ascii_lower(mime);
  if (mime.rfind("application/", 0) != 0) return false;
  // 12 is the length of "application/", which the check above has matched, so substr cannot throw.
  std::string_view subtype = std::string_view(mime).substr(12);
  // The size test turns down a bare "+json" with nothing before the suffix.
  return subtype == "json" || (subtype.size() > 5 && subtype.ends_with("+json"));
}

}  // namespace vendaro::relay::http
