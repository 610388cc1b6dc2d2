#include "support/http_client.h"

#include <chrono>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace vendaro::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;

HttpResponse http_request(std::uint16_t port, bhttp::verb method, const std::string& target, const Headers& headers,
                          const std::string& body) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(std::chrono::seconds(30));
  stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  bhttp::request<bhttp::string_body> req{method, target, 11};
  bool has_host = false;
  for (const auto& [name, value] : headers) {
    if (beast::iequals(name, "host")) has_host = true;
    // insert keeps repeated names as separate fields, so a test can send the same header twice.
    req.insert(name, value);
  }
  if (!has_host) req.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
  req.body() = body;
  // A POST or PUT without a body still gets Content-Length: 0 this way.
  if (!body.empty() || method == bhttp::verb::post || method == bhttp::verb::put) req.prepare_payload();
  bhttp::write(stream, req);
  beast::flat_buffer buffer;
  bhttp::response_parser<bhttp::string_body> parser;
  parser.body_limit(boost::none);
  // A HEAD answer may announce a Content-Length that no body follows; without skip the read would
  // wait for it.
  if (method == bhttp::verb::head) parser.skip(true);
  bhttp::read(stream, buffer, parser);
  return parser.release();
}

std::string raw_exchange(std::uint16_t port, const std::string& bytes, std::size_t max) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(std::chrono::seconds(5));
  stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  asio::write(stream, asio::buffer(bytes));
  std::string out;
  char chunk[65536];
  boost::system::error_code ec;
  // The size is checked before each read, so the result can pass max by almost a whole chunk.
  while (out.size() < max) {
    std::size_t n = stream.read_some(asio::buffer(chunk), ec);
    out.append(chunk, n);
    if (ec) break;
  }
  return out;
}

}  // namespace vendaro::test
