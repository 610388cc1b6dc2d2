// The pump alone over real sockets, run by the test's own thread: with the
// data already waiting in both connections, the order in which its steps run
// follows from that data, not from the relay's scheduling.
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <gtest/gtest.h>

#include "pairing/connect_pinned.h"
#include "pairing/tls_trust.h"
#include "relay/events_pump.h"
#include "support/slow_build.h"
#include "support/test_certs.h"
#include "support/ws_fixtures.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using namespace std::chrono_literals;
using vendaro::relay::ClientSocket;
using vendaro::relay::UpstreamSocket;
using vendaro::test::WsEvent;
using vendaro::test::WssTestServer;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr auto nothrow = asio::as_tuple(asio::use_awaitable);

// A masked text frame (key 0, so the payload reads as is).
std::string client_text_frame(const std::string& payload) {
  return std::string("\x81", 1) + static_cast<char>(0x80 | payload.size()) + std::string(4, '\0') + payload;
}

// Waits until the descriptor reports any of `events`.
bool wait_for(int fd, short events) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, 5000) == 1 && (p.revents & events) != 0;
}

// The interface's side as a raw TCP socket, so the test decides what waits in
// the connection; the relay's end is upgraded by the WebSocket layer.
struct InterfaceEnd {
  tcp::socket raw;
  std::unique_ptr<ClientSocket> relay_side;
};

// small_window: the interface takes little before it stops the relay's sends.
InterfaceEnd open_interface_end(asio::io_context& io, bool small_window = false) {
  tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  InterfaceEnd end{tcp::socket(io), nullptr};
  end.raw.open(tcp::v4());
  if (small_window) end.raw.set_option(asio::socket_base::receive_buffer_size(4096));
  end.raw.connect(acceptor.local_endpoint());
  end.relay_side = std::make_unique<ClientSocket>(false, acceptor.accept());
  if (small_window) beast::get_lowest_layer(*end.relay_side).socket().set_option(asio::socket_base::send_buffer_size(4096));
  vendaro::relay::apply_event_socket_settings(*end.relay_side);
  asio::write(end.raw, asio::buffer(std::string(
                           "GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\n"
                           "Upgrade: websocket\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n")));
  asio::co_spawn(
      io, [&]() -> asio::awaitable<void> { co_await end.relay_side->async_accept(nothrow); }, asio::detached);
  io.run();
  io.restart();
  return end;
}

std::unique_ptr<UpstreamSocket> open_main_pc_end(asio::io_context& io, const WssTestServer& main_pc,
                                                 const std::string& fingerprint) {
  std::unique_ptr<UpstreamSocket> socket;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        auto connected = co_await vendaro::pairing::connect_pinned("127.0.0.1", main_pc.port(),
                                                                   vendaro::pairing::make_pinned_config(fingerprint));
        auto* tls = std::get_if<std::unique_ptr<vendaro::pairing::PinnedTlsStream>>(&connected);
        if (!tls) co_return;
        auto ws = std::make_unique<UpstreamSocket>(true, std::move(**tls));
        vendaro::relay::apply_event_socket_settings(*ws);
        auto [ec] = co_await ws->async_handshake("127.0.0.1", "/api/v1/events", nothrow);
        if (!ec) socket = std::move(ws);
      },
      asio::detached);
  io.run();
  io.restart();
  return socket;
}

// Messages from the interface that the pump passed on in one send wait for
// the next one; when the other direction ends the pump first (its send to
// the interface failed), those already passed on still reach the main PC.
TEST(EventSocketPump, MessagesPassedOnReachTheMainPcWhenTheSendToTheInterfaceFails) {
  auto cert = vendaro::test::make_cert();
  WssTestServer main_pc(cert);
  constexpr int kMessages = 100;  // well within one held send
  // Which direction the pump serves first is drawn at random: a few rounds.
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    asio::io_context io;
    auto interface = open_interface_end(io);
    ASSERT_TRUE(interface.relay_side->is_open());
    auto upstream = open_main_pc_end(io, main_pc, cert.fingerprint);
    ASSERT_NE(upstream, nullptr);
    auto peer = main_pc.next_peer();
    ASSERT_NE(peer, nullptr);

    // A burst from the interface, then its connection breaks (reset): the
    // burst can still be read, a send to it fails.
    std::string burst;
    for (int i = 0; i < kMessages; ++i) burst += client_text_frame("c" + std::to_string(i));
    asio::write(interface.raw, asio::buffer(burst));
    interface.raw.set_option(asio::socket_base::linger(true, 0));
    interface.raw.close();
    // And a message from the main PC for the relay to pass on to it.
    peer->send_text("m");
    ASSERT_TRUE(wait_for(beast::get_lowest_layer(*interface.relay_side).socket().native_handle(), POLLHUP | POLLERR));
    ASSERT_TRUE(wait_for(beast::get_lowest_layer(*upstream).socket().native_handle(), POLLIN));

    asio::co_spawn(io, vendaro::relay::pump_both_directions(*interface.relay_side, *upstream), asio::detached);
    const auto start = Clock::now();
    io.run();
    EXPECT_LT(Clock::now() - start, 1s);
    upstream.reset();  // the main PC's connection is dropped

    const auto events = peer->log().wait(kMessages + 1);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, WsEvent::Kind::ended);
    // Whatever got through is the burst's beginning, in order; were the held
    // messages dropped, nothing would.
    EXPECT_GE(events.size(), 2u);
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
      EXPECT_EQ(events[i].kind, WsEvent::Kind::text) << i;
      EXPECT_EQ(events[i].data, "c" + std::to_string(i)) << i;
    }
  }
}

// Towards an interface that takes nothing more, held messages are offered
// for a bounded time only: here the interface stops reading and its
// connection fills up; while the pump holds messages for it, its next message
// finds the way to the main PC broken.
TEST(EventSocketPump, HeldMessagesForAnInterfaceThatReadsNothingHoldThePumpForTwoSecondsAtMost) {
  auto cert = vendaro::test::make_cert();
  WssTestServer main_pc(cert);
  asio::io_context io;
  auto interface = open_interface_end(io, true);
  ASSERT_TRUE(interface.relay_side->is_open());
  auto upstream = open_main_pc_end(io, main_pc, cert.fingerprint);
  ASSERT_NE(upstream, nullptr);
  auto peer = main_pc.next_peer();
  ASSERT_NE(peer, nullptr);

  auto& to_interface = beast::get_lowest_layer(*interface.relay_side).socket();
  to_interface.non_blocking(true);
  const std::string filler(65536, '\0');  // the interface never sees it
  for (int round = 0; round < 3; ++round) {  // until what was in flight has settled
    std::this_thread::sleep_for(50ms);
    boost::system::error_code ec;
    while (!ec) to_interface.write_some(asio::buffer(filler), ec);
    ASSERT_EQ(ec, asio::error::would_block);
  }
  for (int i = 0; i < 20; ++i) peer->send_text("m" + std::to_string(i));
  ASSERT_TRUE(wait_for(beast::get_lowest_layer(*upstream).socket().native_handle(), POLLIN));

  bool returned = false;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        co_await vendaro::relay::pump_both_directions(*interface.relay_side, *upstream);
        returned = true;
      },
      asio::detached);
  while (!interface.relay_side->next_layer().holding() && io.run_one_for(5s) > 0) {
  }
  ASSERT_TRUE(interface.relay_side->next_layer().holding());
  beast::get_lowest_layer(*upstream).socket().shutdown(tcp::socket::shutdown_send);
  asio::write(interface.raw, asio::buffer(client_text_frame("c")));
  ASSERT_TRUE(wait_for(to_interface.native_handle(), POLLIN));
  const auto start = Clock::now();
  io.run_for(10s);
  EXPECT_TRUE(returned);
  EXPECT_LT(Clock::now() - start, 2s + vendaro::test::stretched(1s));
}

}  // namespace
