#include "relay/events_pump.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <random>
#include <string>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace vendaro::relay {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using namespace asio::experimental::awaitable_operators;

namespace {

constexpr auto nothrow = asio::as_tuple(asio::use_awaitable);
// Bounds the end of a relayed socket: a closing handshake (ours or the
// peer's) and the write of messages still held back. The opening handshake
// has no limit.
constexpr auto CLOSING_LIMIT = std::chrono::seconds(2);
// Pings and pongs read but not yet passed on, per direction.
constexpr std::size_t CONTROL_QUEUE_LIMIT = 64;

template <class Socket>
void apply_settings(Socket& socket) {
  socket.read_message_max(EVENT_MESSAGE_LIMIT);
  socket.auto_fragment(false);  // every relayed message goes out as one frame
  socket.write_buffer_bytes(EVENT_WRITE_BUFFER);
}

// A timer used as a wake-up signal between coroutines on one strand.
class Signal {
 public:
  explicit Signal(const asio::any_io_executor& ex) : timer_(ex, asio::steady_timer::time_point::max()) {}
  asio::awaitable<void> wait() { co_await timer_.async_wait(nothrow); }
  void notify() { timer_.cancel(); }

 private:
  asio::steady_timer timer_;
};

// Waits until cancelled: where an abandoned direction stays until the pump
// returns, so only the direction that finished completes the race.
asio::awaitable<void> park() {
  asio::steady_timer forever(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
  co_await forever.async_wait(asio::use_awaitable);
}

struct PumpState {
  bool finished = false;  // a direction has ended; the other sends nothing more
};

// One direction: messages from `from` to `to`. Pings and pongs are handled by
// the WebSocket layer inside a read and reported through its callback; they
// are queued and sent by a second loop, ahead of the message whose read
// brought them, so the order on the wire is the order of arrival. Only one
// of the two loops writes to `to` at a time.
template <class From, class To>
class Direction {
 public:
  Direction(From& from, To& to, PumpState& pump, const asio::any_io_executor& ex)
      : from_(from), to_(to), pump_(pump), control_wake_(ex), message_wake_(ex) {}

  asio::awaitable<void> run() {
    from_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      if (kind == websocket::frame_type::close) return;
      // A peer that pings faster than the other side takes them is not
      // followed without end; its own socket still answers every ping.
      if (controls_.size() >= CONTROL_QUEUE_LIMIT) return;
      controls_.push_back(Control{kind == websocket::frame_type::ping, std::string(payload)});
      control_wake_.notify();
    });
    co_await (message_loop() || control_loop());
    if (pump_.finished) co_await park();
    pump_.finished = true;
    // Close frame without status code; when `to` has already seen its
    // peer's close, the layer has answered it and nothing more is sent.
    if (to_.is_open()) co_await to_.async_close(websocket::close_reason{}, nothrow);
  }

 private:
  struct Control {
    bool ping;
    std::string payload;
  };

  asio::awaitable<void> message_loop() {
    for (;;) {
      auto [ec, n] = co_await from_.async_read(buffer_, nothrow);
      if (pump_.finished) co_await park();
      if (ec) co_return;  // close frame, end of stream, error, over a limit
      while (!controls_.empty() || writing_) co_await message_wake_.wait();
      if (pump_.finished) co_await park();
      writing_ = true;
      to_.text(from_.got_text());
      // When the next whole message has already come in, this one waits to
      // go out with it: a burst leaves in one send instead of one each.
      ++messages_;
      to_.next_layer().hold_next_write(from_.next_layer().messages_read() > messages_);
      auto [wec, wn] = co_await to_.async_write(buffer_.data(), nothrow);
      to_.next_layer().hold_next_write(false);
      writing_ = false;
      if (pump_.finished) co_await park();
      if (wec) co_return;
      buffer_.consume(buffer_.size());
    }
  }

  asio::awaitable<void> control_loop() {
    for (;;) {
      while (controls_.empty() || writing_) co_await control_wake_.wait();
      if (pump_.finished) co_await park();
      Control control = std::move(controls_.front());
      controls_.pop_front();
      const websocket::ping_data payload(control.payload.data(), control.payload.size());
      writing_ = true;
      auto [ec] = control.ping ? co_await to_.async_ping(payload, nothrow) : co_await to_.async_pong(payload, nothrow);
      writing_ = false;
      if (pump_.finished) co_await park();
      if (ec) co_return;
      if (controls_.empty()) message_wake_.notify();
    }
  }

  From& from_;
  To& to_;
  PumpState& pump_;
  beast::flat_buffer buffer_;
  std::deque<Control> controls_;
  std::uint64_t messages_ = 0;  // messages read from `from_`
  bool writing_ = false;
  Signal control_wake_;
  Signal message_wake_;
};

// Each relayed message is written on its own; waiting to coalesce small
// writes only delays the next screen update.
template <class Socket>
void send_at_once(Socket& socket) {
  boost::system::error_code ec;
  beast::get_lowest_layer(socket).socket().set_option(asio::ip::tcp::no_delay(true), ec);
}

template <class Socket>
void bound_closing(Socket& socket) {
  websocket::stream_base::timeout limits{};
  limits.handshake_timeout = CLOSING_LIMIT;
  limits.idle_timeout = websocket::stream_base::none();
  limits.keep_alive_pings = false;
  socket.set_option(limits);
}

// A message held back to leave with the next one has been reported as sent;
// when the pump ends before that next write, it still goes out, unless the
// peer takes nothing within the limit.
template <class Socket>
asio::awaitable<void> send_held(Socket& socket) {
  if (!socket.next_layer().holding()) co_return;
  beast::get_lowest_layer(socket).expires_after(CLOSING_LIMIT);
  co_await socket.next_layer().async_write_some(asio::const_buffer(), nothrow);
}

}  // namespace

void apply_event_socket_settings(ClientSocket& socket) { apply_settings(socket); }
void apply_event_socket_settings(UpstreamSocket& socket) {
  apply_settings(socket);
  // Masks guard caches on cleartext paths; inside TLS they guard nothing,
  // so a fast generator does.
  socket.secure_prng(false);
}

asio::awaitable<void> pump_both_directions(ClientSocket& client, UpstreamSocket& upstream) {
  auto ex = co_await asio::this_coro::executor;
  bound_closing(client);
  bound_closing(upstream);
  send_at_once(client);
  send_at_once(upstream);
  PumpState pump;
  Direction<ClientSocket, UpstreamSocket> client_to_main_pc(client, upstream, pump, ex);
  Direction<UpstreamSocket, ClientSocket> main_pc_to_client(upstream, client, pump, ex);
  // Both directions run on one strand, served in the order their data
  // arrives; which one starts first is drawn at random.
  thread_local std::minstd_rand bits{std::random_device{}()};
  try {
    if (bits() & 1)
      co_await (client_to_main_pc.run() || main_pc_to_client.run());
    else
      co_await (main_pc_to_client.run() || client_to_main_pc.run());
  } catch (const std::exception&) {
  }
  co_await send_held(upstream);
  co_await send_held(client);
  client.control_callback();
  upstream.control_callback();
}

}  // namespace vendaro::relay
