// The byte stream under each relayed WebSocket, over bytes that arrive in
// pieces of any size after bytes the HTTP server had read already: what it
// passes up is the input up to the first frame over the limits, whole.
#include <algorithm>
#include <string>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "fuzz_support.h"
#include "relay/events_stream.h"

namespace {

namespace asio = boost::asio;
using boost::system::error_code;

// Hands out its bytes `step` at a time, then the end of the stream.
class PiecewiseSource {
 public:
  using executor_type = asio::io_context::executor_type;
  PiecewiseSource(asio::io_context& io, std::string bytes, std::size_t step)
      : io_(io), bytes_(std::move(bytes)), step_(step) {}
  executor_type get_executor() noexcept { return io_.get_executor(); }

  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return asio::async_compose<Token, void(error_code, std::size_t)>(
        [this, buffers](auto& self) {
          error_code ec;
          std::size_t n = 0;
          if (at_ == bytes_.size()) {
            ec = asio::error::eof;
          } else {
            n = asio::buffer_copy(buffers, asio::buffer(bytes_.data() + at_, std::min(step_, bytes_.size() - at_)));
            at_ += n;
          }
          asio::post(io_, [self = std::move(self), ec, n]() mutable { self.complete(ec, n); });
        },
        token, io_);
  }

  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    return asio::async_compose<Token, void(error_code, std::size_t)>(
        [this, n = asio::buffer_size(buffers)](auto& self) {
          asio::post(io_, [self = std::move(self), n]() mutable { self.complete({}, n); });
        },
        token, io_);
  }

 private:
  asio::io_context& io_;
  std::string bytes_;
  std::size_t step_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vendaro::relay::EventStream;
  using vendaro::relay::FrameScanner;
  if (size < 4) return 0;
  // Bytes 0-3: the role, the size of each arriving piece, the size of each
  // read, and how many bytes the HTTP server had read already.
  const bool http_head = data[0] & 1;
  const std::size_t piece = data[1] == 0 ? 1 : data[1];
  const std::size_t read_size = data[2] == 0 ? 1 : data[2];
  const std::string input(vendaro::fuzz::as_text(data + 4, size - 4));
  const std::size_t prefix = std::min<std::size_t>(data[3], input.size());

  FrameScanner whole(http_head);
  const bool accepted = whole.feed(reinterpret_cast<const unsigned char*>(input.data()), input.size());

  asio::io_context io;
  EventStream<PiecewiseSource> stream(http_head, io, input.substr(prefix), piece);
  stream.set_prefix(input.substr(0, prefix));
  std::string passed;
  error_code end;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        std::string chunk(read_size, '\0');
        for (;;) {
          auto [ec, n] = co_await stream.async_read_some(asio::buffer(chunk), asio::as_tuple(asio::use_awaitable));
          passed.append(chunk.data(), n);
          if (ec) {
            end = ec;
            co_return;
          }
          FUZZ_CHECK(n > 0);
        }
      },
      asio::detached);
  io.run();

  FUZZ_CHECK(input.compare(0, passed.size(), passed) == 0);
  if (accepted) {
    FUZZ_CHECK(passed.size() == input.size());
    FUZZ_CHECK(end == asio::error::eof);
  } else {
    // Up to the refused frame's header, and no further than into it.
    FUZZ_CHECK(passed.size() >= whole.good_bytes() && passed.size() < whole.good_bytes() + 14);
    FUZZ_CHECK(end == boost::beast::websocket::error::message_too_big);
  }
  return 0;
}
