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

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_cat.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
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

  // Data messages whose last byte has gone past.
  std::uint64_t messages() const { return messages_; }
  // After a refusal: how many bytes of the last feed came before the
  // refused frame's header.
  std::size_t good_bytes() const { return good_; }

  // False once a frame or a message goes over its limit.
  bool feed(const unsigned char* p, std::size_t n) {
    const unsigned char* const begin = p;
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
        if (skip_ == 0 && ends_message_) {
          ends_message_ = false;
          ++messages_;
        }
        continue;
      }
      if (have_ == 0) header_at_ = static_cast<std::size_t>(p - begin);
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
      const bool header_here = need <= static_cast<std::size_t>(p - begin);
      have_ = 0;
      const unsigned opcode = header_[0] & 0x0f;
      const bool fin = header_[0] & 0x80;
      // The bytes before the refused frame's header are still good.
      good_ = header_here ? header_at_ : 0;
      if (len > EVENT_FRAME_LIMIT) return false;
      ends_message_ = false;
      if (opcode < 8) {  // data frames make up messages; control frames stand alone
        if (len > EVENT_MESSAGE_LIMIT - message_) return false;
        message_ = fin ? 0 : message_ + len;
        if (fin && len == 0) ++messages_;
        ends_message_ = fin && len > 0;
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
  bool ends_message_ = false;
  std::uint64_t messages_ = 0;
  std::size_t header_at_ = 0;
  std::size_t good_ = 0;
};

// Whether a read of `stream` would be answered from bytes already received.
// Plain TCP: one read takes all that is there, so nothing is left to tell.
template <class Stream>
bool more_received(Stream&) {
  return false;
}

// TLS: a whole record waiting in the TLS layer or the memory BIO it reads
// from (peeking decrypts it, if it is complete, and keeps it for the next read).
template <class Next>
bool more_received(boost::beast::ssl_stream<Next>& stream) {
  SSL* ssl = stream.native_handle();
  if (SSL_pending(ssl) > 0) return true;
  if (!SSL_has_pending(ssl) && BIO_ctrl_pending(SSL_get_rbio(ssl)) == 0) return false;
  unsigned char byte = 0;
  const bool record = SSL_peek(ssl, &byte, 1) > 0;
  if (!record) ERR_clear_error();
  return record;
}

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

  // Whole data messages handed to the layer above so far.
  std::uint64_t messages_read() const { return scanner_.messages(); }

  // The next write is kept back and goes out with the write after it, in one
  // send (and one TLS record). Whoever asks must make that later write.
  void hold_next_write(bool on) { hold_next_ = on; }
  // Bytes kept back that no write has taken yet; an empty write sends them.
  bool holding() const noexcept { return !held_.empty(); }

  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
        [this, buffers, total = std::size_t{0}, started = false](auto& self, boost::system::error_code ec = {},
                                                                 std::size_t n = 0) mutable {
          if (!started) {
            started = true;
            if (!prefix_.empty() || pending_error_) {
              if (pending_error_) {
                ec = pending_error_;
                pending_error_ = {};
              } else {
                n = boost::asio::buffer_copy(buffers, boost::asio::buffer(prefix_));
                prefix_.erase(0, n);
                n = scan(buffers, n, ec);
                if (ec && n > 0) {  // the messages before the refused frame go up first
                  pending_error_ = ec;
                  ec = {};
                }
              }
              boost::asio::post(next_.get_executor(), [self = std::move(self), ec, n]() mutable { self.complete(ec, n); });
              return;
            }
            next_.async_read_some(buffers, std::move(self));
            return;
          }
          if (ec && total > 0) {
            // What came before the failure goes up first.
            pending_error_ = ec;
            self.complete({}, total);
            return;
          }
          if (!ec) {
            boost::beast::buffers_suffix<Buffers> fresh(buffers);
            fresh.consume(total);
            n = scan(fresh, n, ec);
            if (ec && total + n > 0) {  // the messages before the refused frame go up first
              pending_error_ = ec;
              self.complete({}, total + n);
              return;
            }
          }
          total += n;
          // Messages already received go up together, so the pump can pass
          // them on in one write.
          if (!ec && n > 0 && total < boost::asio::buffer_size(buffers) && more_received(next_)) {
            boost::beast::buffers_suffix<Buffers> rest(buffers);
            rest.consume(total);
            next_.async_read_some(rest, std::move(self));
            return;
          }
          self.complete(ec, total);
        },
        token, next_);
  }

  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    const std::size_t n = boost::asio::buffer_size(buffers);
    if (discard_writes_ || (hold_next_ && held_.size() + n <= HOLD_LIMIT)) {
      if (!discard_writes_) {
        hold_next_ = false;
        const auto at = held_.size();
        held_.resize(at + n);
        boost::asio::buffer_copy(boost::asio::buffer(held_.data() + at, n), buffers);
      }
      return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
          [this, n](auto& self) {
            boost::asio::post(next_.get_executor(), [self = std::move(self), n]() mutable { self.complete({}, n); });
          },
          token, next_);
    }
    hold_next_ = false;
    if (held_.empty()) return next_.async_write_some(buffers, std::forward<Token>(token));
    // Held bytes go first, in the same write.
    return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
        [this, buffers, n, started = false](auto& self, boost::system::error_code ec = {}, std::size_t = 0) mutable {
          if (!started) {
            started = true;
            boost::asio::async_write(next_, boost::beast::buffers_cat(boost::asio::const_buffer(held_.data(), held_.size()), buffers),
                                     std::move(self));
            return;
          }
          held_.clear();
          self.complete(ec, ec ? 0 : n);
        },
        token, next_);
  }

 private:
  // Bytes kept back at most (one full TLS record); past that a write goes
  // out at once with them.
  static constexpr std::size_t HOLD_LIMIT = 16'384;

  // Returns how many of the n bytes may go up: all of them, or on a refusal
  // those before the refused frame's header (ec is then set).
  template <class Buffers>
  std::size_t scan(const Buffers& buffers, std::size_t n, boost::system::error_code& ec) {
    if (failed_) {
      ec = boost::beast::websocket::error::message_too_big;
      return 0;
    }
    std::size_t fed = 0;
    for (auto it = boost::asio::buffer_sequence_begin(buffers); n > 0 && it != boost::asio::buffer_sequence_end(buffers);
         ++it) {
      boost::asio::const_buffer b(*it);
      const std::size_t k = std::min(n, b.size());
      if (!scanner_.feed(static_cast<const unsigned char*>(b.data()), k)) {
        failed_ = true;
        ec = boost::beast::websocket::error::message_too_big;
        return fed + scanner_.good_bytes();
      }
      fed += k;
      n -= k;
    }
    return fed;
  }

  Next next_;
  FrameScanner scanner_;
  std::string prefix_;
  std::string held_;
  boost::system::error_code pending_error_;
  bool discard_writes_ = false;
  bool hold_next_ = false;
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
