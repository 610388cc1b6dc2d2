#pragma once
// Plain blocking HTTP for tests: Beast messages or raw bytes on loopback.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/verb.hpp>

namespace vendaro::test {

using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;
using Headers = std::vector<std::pair<std::string, std::string>>;

// One request on a fresh connection; Host is 127.0.0.1:<port> unless given.
HttpResponse http_request(std::uint16_t port, boost::beast::http::verb method, const std::string& target,
                          const Headers& headers = {}, const std::string& body = {});

// Sends the bytes as they are and reads until the server closes or `max`
// bytes arrived (or 5 s passed).
std::string raw_exchange(std::uint16_t port, const std::string& bytes, std::size_t max = 1 << 20);

}  // namespace vendaro::test
