#pragma once
// The byte stream under each relayed WebSocket. It adds what the WebSocket
// layer lacks: a limit on single frames (and on whole messages, checked before
// the layer would answer an oversized message with a close frame of its own),
// bytes already read by the HTTP server served first, and a switch that
// discards writes so our own exact 101 answer goes out instead of the layer's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include <boost/asio/buffer.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/websocket/error.hpp>
#include <boost/beast/websocket/teardown.hpp>

namespace vendaro::relay {

inline constexpr std::uint64_t EVENT_MESSAGE_LIMIT = 67'108'864;
inline constexpr std::uint64_t EVENT_FRAME_LIMIT = 16'777'216;
inline constexpr std::size_t EVENT_WRITE_BUFFER = 131'072;

// Follows the frame headers of one direction of a WebSocket connection.
class FrameScanner {
 public:
  // http_head: the bytes start with an HTTP answer (client role) that ends
  // with an empty line before the first frame.
  explicit FrameScanner(bool http_head) : in_head_(http_head) {}

  // False once a frame or a message goes over its limit.
  bool feed(const unsigned char* p, std::size_t n) {
    while (n > 0) {
      if (in_head_) {
        // Looks for CR LF CR LF.
        const unsigned char c = *p++;
        --n;
        const bool cr = c == '\r';
        head_match_ = (c == '\n' && (head_match_ == 1 || head_match_ == 3)) || (cr && (head_match_ == 0 || head_match_ == 2))
                          ? head_match_ + 1
                          : (cr ? 1 : 0);
        if (head_match_ == 4) in_head_ = false;
        continue;
      }
      if (skip_ > 0) {
        const auto k = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, n));
        skip_ -= k;
        p += k;
        n -= k;
        continue;
      }
      header_[have_++] = *p++;
      --n;
      if (have_ < 2) continue;
      const unsigned len7 = header_[1] & 0x7f;
      std::size_t need = 2 + (len7 == 126 ? 2 : len7 == 127 ? 8 : 0) + ((header_[1] & 0x80) ? 4 : 0);
      if (have_ < need) continue;
      std::uint64_t len = len7;
      if (len7 == 126) {
        len = (std::uint64_t{header_[2]} << 8) | header_[3];
      } else if (len7 == 127) {
        len = 0;
        for (int i = 0; i < 8; ++i) len = (len << 8) | header_[2 + i];
      }
      have_ = 0;
      const unsigned opcode = header_[0] & 0x0f;
      const bool fin = header_[0] & 0x80;
      if (len > EVENT_FRAME_LIMIT) return false;
      if (opcode < 8) {  // data frames make up messages; control frames stand alone
        if (len > EVENT_MESSAGE_LIMIT - message_) return false;
        message_ = fin ? 0 : message_ + len;
      }
      skip_ = len;
    }
    return true;
  }

 private:
  bool in_head_;
  int head_match_ = 0;
  unsigned char header_[14] = {};
  std::size_t have_ = 0;
  std::uint64_t skip_ = 0;
  std::uint64_t message_ = 0;
};

template <class Next>
class EventStream {
 public:
  using next_layer_type = Next;
  using executor_type = typename Next::executor_type;

  template <class... Args>
  explicit EventStream(bool http_head, Args&&... args) : next_(std::forward<Args>(args)...), scanner_(http_head) {}

  Next& next_layer() noexcept { return next_; }
  const Next& next_layer() const noexcept { return next_; }
  executor_type get_executor() noexcept { return next_.get_executor(); }

  // Bytes read before this stream took over; they come first.
  void set_prefix(std::string bytes) { prefix_ = std::move(bytes); }
  void discard_writes(bool on) { discard_writes_ = on; }

  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
        [this, buffers, started = false](auto& self, boost::system::error_code ec = {}, std::size_t n = 0) mutable {
          if (!started) {
            started = true;
            if (!prefix_.empty()) {
              n = boost::asio::buffer_copy(buffers, boost::asio::buffer(prefix_));
              prefix_.erase(0, n);
              scan(buffers, n, ec);
              boost::asio::post(next_.get_executor(), [self = std::move(self), ec, n]() mutable { self.complete(ec, n); });
              return;
            }
            next_.async_read_some(buffers, std::move(self));
            return;
          }
          if (!ec) scan(buffers, n, ec);
          self.complete(ec, n);
        },
        token, next_);
  }

  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    if (discard_writes_) {
      return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
          [this, n = boost::asio::buffer_size(buffers)](auto& self) {
            boost::asio::post(next_.get_executor(), [self = std::move(self), n]() mutable { self.complete({}, n); });
          },
          token, next_);
    }
    return next_.async_write_some(buffers, std::forward<Token>(token));
  }

 private:
  template <class Buffers>
  void scan(const Buffers& buffers, std::size_t n, boost::system::error_code& ec) {
    if (failed_) {
      ec = boost::beast::websocket::error::message_too_big;
      return;
    }
    for (auto it = boost::asio::buffer_sequence_begin(buffers); n > 0 && it != boost::asio::buffer_sequence_end(buffers);
         ++it) {
      boost::asio::const_buffer b(*it);
      const std::size_t k = std::min(n, b.size());
      if (!scanner_.feed(static_cast<const unsigned char*>(b.data()), k)) {
        failed_ = true;
        ec = boost::beast::websocket::error::message_too_big;
        return;
      }
      n -= k;
    }
  }

  Next next_;
  FrameScanner scanner_;
  std::string prefix_;
  bool discard_writes_ = false;
  bool failed_ = false;
};

// The closing handshake's teardown goes to the stream underneath.
template <class Next>
void teardown(boost::beast::role_type role, EventStream<Next>& stream, boost::system::error_code& ec) {
  using boost::beast::websocket::teardown;
  teardown(role, stream.next_layer(), ec);
}

template <class Next, class Handler>
void async_teardown(boost::beast::role_type role, EventStream<Next>& stream, Handler&& handler) {
  using boost::beast::websocket::async_teardown;
  async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

}  // namespace vendaro::relay
