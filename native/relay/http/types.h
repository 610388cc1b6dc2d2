#pragma once
// The relay's HTTP vocabulary: requests arrive with their body already read
// (as the route asked), answers are whole string bodies.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <nlohmann/json.hpp>

namespace vendaro::relay {
struct RelayState;
}

namespace vendaro::relay::http {

namespace bhttp = boost::beast::http;
using Request = bhttp::request<bhttp::string_body>;
using Response = bhttp::response<bhttp::string_body>;
using StatePtr = std::shared_ptr<RelayState>;

// How the framework reads a route's body before the handler runs.
enum class BodyKind {
  none,  // read and dropped; the handler sees an empty body
  json,  // JSON content type required, at most JSON_BODY_LIMIT, parsed
  raw,   // read whole up to the route's own limit
};

inline constexpr std::size_t JSON_BODY_LIMIT = 2'097'152;

using Handler = std::function<boost::asio::awaitable<Response>(StatePtr, Request)>;
using JsonHandler = std::function<boost::asio::awaitable<Response>(StatePtr, Request, nlohmann::json)>;

// The connection handed to an upgrade route. A handler that accepts the
// upgrade takes the stream (and the bytes already buffered) and owns it from
// then on; one that refuses returns an answer instead.
struct UpgradeConnection {
  boost::beast::tcp_stream& stream;
  boost::beast::flat_buffer& buffer;
  // Headers every answer of this request must carry (cross-origin rules);
  // add them to a 101 answer too.
  std::function<void(bhttp::fields&)> decorate;
  // The event socket's place under the server's cap: a handler that takes
  // the connection keeps it until the socket ends.
  std::shared_ptr<void> slot;
  bool taken = false;
};
using UpgradeHandler =
    std::function<boost::asio::awaitable<std::optional<Response>>(StatePtr, Request, UpgradeConnection&)>;

struct Route {
  bhttp::verb method;
  std::string path;
  BodyKind body = BodyKind::none;
  std::size_t body_limit = JSON_BODY_LIMIT;  // raw bodies only
  Handler handler;                          // none / raw
  JsonHandler json_handler;                 // json
  UpgradeHandler upgrade_handler;           // upgrade routes (GET, no body)
};

// The catch-all: every path no route names, every method.
struct Fallback {
  std::size_t body_limit = 0;
  // Answer for a body over the limit or one that cannot be read.
  std::function<Response()> body_rejected;
  Handler handler;
};

struct RouteTable {
  std::vector<Route> routes;
  Fallback fallback;
};

}  // namespace vendaro::relay::http
