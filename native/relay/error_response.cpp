#include "relay/error_response.h"

namespace vendaro::relay {

namespace {
http::Response json_response(unsigned status, std::string body) {
  http::Response res{static_cast<boost::beast::http::status>(status), 11};
  res.set(boost::beast::http::field::content_type, "application/json");
  res.body() = std::move(body);
  res.prepare_payload();
  return res;
}
}  // namespace

http::Response error_response(unsigned status, std::string_view code, std::string_view message) {
  // Written by hand to keep the member order code, message; nlohmann's dump
  // gives the escaping rules we need (short forms, \u00xx, UTF-8 as is).
  std::string body = R"({"error":{"code":)";
  body += nlohmann::json(std::string(code)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  body += R"(,"message":)";
  body += nlohmann::json(std::string(message)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  body += "}}";
  return json_response(status, std::move(body));
}

http::Response json_answer(const nlohmann::json& value) {
  return json_response(200, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace vendaro::relay
