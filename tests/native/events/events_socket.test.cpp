// The event socket relay end to end: a browser-like client on the relay, the
// relay's own WebSocket to a WSS server standing in for the main PC.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "pairing/paired_main_pc.h"
#include "relay/events_socket.h"
#include "support/http_client.h"
#include "support/relay_fixture.h"
#include "support/temp_dir.h"
#include "support/test_certs.h"
#include "support/tls_server.h"
#include "support/ws_fixtures.h"

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using vendaro::pairing::PairedMainPc;
using vendaro::pairing::Pairing;
using vendaro::test::BrowserSocket;
using vendaro::test::ClosingListener;
using vendaro::test::port_free_on_all;
using vendaro::test::make_cert;
using vendaro::test::RunningRelay;
using vendaro::test::TempDir;
using vendaro::test::TestCert;
using vendaro::test::WsEvent;
using vendaro::test::WssServerOptions;
using vendaro::test::WssTestServer;
using Clock = std::chrono::steady_clock;

constexpr const char* kNotPaired =
    R"({"error":{"code":"KESTA_NOT_PAIRED","message":"This PC is not paired with the main PC yet."}})";

// Takes as parameters what the upstream connection depends on; the rest is fixed. The order of
// `hosts` matters, because the relay tries them by index from the preferred one.
Pairing pairing_for(std::vector<std::string> hosts, std::uint16_t port, const std::string& fingerprint,
                    const std::string& token = "device-token-1") {
  Pairing p;
  p.hosts = std::move(hosts);
  p.port = port;
  p.fingerprint = fingerprint;
  p.deviceId = "dev-1";
  p.kind = "cashier";
  p.name = "Till 1";
  p.restaurantName = "Trattoria";
  p.tokenProtected = "protected";
  p.deviceToken = token;
  return p;
}

// Puts a pairing straight into the running relay's shared state, so that no test needs a pairing
// exchange first. The member order matters: `relay` is built from the path of `dir` and, declared
// after it, is destroyed before the folder goes.
class EventSocket : public ::testing::Test {
 protected:
  TempDir dir;
  RunningRelay relay{dir.path()};
  TestCert cert = make_cert();

  // Swaps the relay's pairing under its write lock. The coroutine runs on a private io_context
  // that run() drives on the calling thread, so with the lock free the new pairing is in place on
  // return. A null pointer makes the station unpaired.
  std::shared_ptr<PairedMainPc> install(std::shared_ptr<PairedMainPc> paired) {
    asio::io_context io;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          auto guard = co_await relay.pairing()->main_pc.write();
          *guard = paired;
        },
        asio::detached);
    io.run();
    return paired;
  }
  // `preferred` is an index into the hosts and is not checked here; one test passes 5 for three
  // hosts on purpose.
  std::shared_ptr<PairedMainPc> pair(Pairing pairing, std::size_t preferred = 0) {
    auto paired = std::make_shared<PairedMainPc>();
    paired->pairing = std::move(pairing);
    paired->preferred_host = preferred;
    return install(paired);
  }
  std::shared_ptr<PairedMainPc> current() {
    std::shared_ptr<PairedMainPc> out;
    asio::io_context io;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          auto guard = co_await relay.pairing()->main_pc.read();
          out = *guard;
        },
        asio::detached);
    io.run();
    return out;
  }
  // Each header in `lines` must bring its own \r\n; the last one added here is the blank line that
  // ends the head. Empty `lines` gives a GET with nothing but a Host header.
  std::string upgrade_request(const std::string& lines, const std::string& version = "1.1") {
    return "GET /api/v1/events HTTP/" + version + "\r\nHost: 127.0.0.1:" + std::to_string(relay.port()) + "\r\n" +
           lines + "\r\n";
  }
};

bool ended_without_close_frame(const std::optional<WsEvent>& end) {
  return end && end->kind == WsEvent::Kind::ended;
}
// A close frame has to arrive, with no status code (-1 here) and no reason. A relay that passed on
// a code such as 1000 would fail this.
bool closed_without_code(const std::optional<WsEvent>& end) {
  return end && end->kind == WsEvent::Kind::close && end->close_code == -1 && end->data.empty();
}

// The refusal has to come before the switch to WebSocket, since after a 101 there is no status or
// JSON body left to give. It needs the allow-origin header too: without it a browser keeps the
// error from a page of another origin.
TEST_F(EventSocket, AnUnpairedStationRefusesTheUpgradeWithTheErrorAnswer) {
  BrowserSocket browser(relay.port());
  EXPECT_FALSE(browser.open());
  EXPECT_EQ(browser.handshake().status, 503u);
  EXPECT_EQ(browser.handshake().body, kNotPaired);
  EXPECT_EQ(browser.handshake().header("access-control-allow-origin"), "app://main");
  // A plain GET is refused by the upgrade checks before the pairing is looked at.
  const std::string plain = vendaro::test::raw_exchange(relay.port(), upgrade_request(""));
  EXPECT_EQ(plain.substr(0, 12), "HTTP/1.1 400") << plain;
}

// The station is paired so that a 503 cannot stand in for the refusal under test; with no
// addresses, no main PC is involved.
TEST_F(EventSocket, MalformedUpgradeRequestsGetTheFrameworksPlainTextRefusals) {
  pair(pairing_for({}, 1, cert.fingerprint));
  const std::string good_key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
  struct Case {
    std::string request;
    std::string status_line;
    std::string body;
  };
  // The first row lacks every upgrade header and shows that Connection is reported first; each
  // later row breaks one thing. `websocket, h2c` is refused because the whole value has to be the
  // one word, while `WebSocket` gets past that check and fails at the missing key, so case does
  // not matter there. The last row fails on HTTP/1.0 alone.
  const std::vector<Case> cases = {
      {upgrade_request(""), "HTTP/1.1 400", "Connection header did not include 'upgrade'"},
      {upgrade_request("Connection: keep-alive\r\nUpgrade: websocket\r\n" + good_key +
                       "Sec-WebSocket-Version: 13\r\n"),
       "HTTP/1.1 400", "Connection header did not include 'upgrade'"},
      {upgrade_request("Connection: Upgrade\r\nUpgrade: websocket, h2c\r\n" + good_key +
                       "Sec-WebSocket-Version: 13\r\n"),
       "HTTP/1.1 400", "`Upgrade` header did not include 'websocket'"},
      {upgrade_request("Connection: Upgrade\r\nUpgrade: WebSocket\r\nSec-WebSocket-Version: 13\r\n"), "HTTP/1.1 400",
       "`Sec-WebSocket-Key` header missing"},
      {upgrade_request("Connection: Upgrade\r\nUpgrade: websocket\r\n" + good_key + "Sec-WebSocket-Version: 8\r\n"),
       "HTTP/1.1 400", "`Sec-WebSocket-Version` header did not include '13'"},
      {upgrade_request("Connection: Upgrade\r\nUpgrade: websocket\r\n" + good_key + "Sec-WebSocket-Version: 13\r\n",
                       "1.0"),
       "HTTP/1.1 426", "WebSocket request couldn't be upgraded since no upgrade state was present"},
  };
  for (const auto& c : cases) {
    const std::string answer = vendaro::test::raw_exchange(relay.port(), c.request);
    EXPECT_EQ(answer.substr(0, c.status_line.size()), c.status_line) << c.request << answer;
    const auto body_at = answer.find("\r\n\r\n");
    ASSERT_NE(body_at, std::string::npos) << answer;
    EXPECT_EQ(answer.substr(body_at + 4), c.body) << c.request;
    EXPECT_NE(answer.find("text/plain"), std::string::npos) << answer;
  }
  // A method the route does not take is the router's empty 405.
  const std::string post = vendaro::test::raw_exchange(
      relay.port(), "POST /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(relay.port()) +
                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(post.substr(0, 12), "HTTP/1.1 405") << post;
}

TEST_F(EventSocket, TheSwitchAnswerAndTheUpstreamHandshakeCarryExactlyTheirHeaders) {
  WssTestServer main_pc(cert);
  // The upper-case fingerprint shows that the certificate match ignores case. The token's E9 byte
  // and tab have to reach the main PC unchanged.
  pair(pairing_for({"127.0.0.1"}, main_pc.port(), vendaro::test::upper_case(cert.fingerprint), "tok-\xe9\tx"));
  BrowserSocket browser(relay.port(), "/api/v1/events?screen=orders",
                        {{"Origin", "app://main"},
                         {"Authorization", "Bearer session"},
                         {"Cookie", "a=b"},
                         {"Sec-WebSocket-Protocol", "events, chat"},
                         {"Sec-WebSocket-Extensions", "permessage-deflate; client_max_window_bits"}});
  ASSERT_TRUE(browser.open());
  const auto& answer = browser.handshake();
  EXPECT_EQ(answer.status, 101u);
  EXPECT_FALSE(answer.has("Sec-WebSocket-Protocol"));
  EXPECT_FALSE(answer.has("Sec-WebSocket-Extensions"));
  EXPECT_FALSE(answer.has("Server"));
  EXPECT_EQ(answer.header("Connection"), "upgrade");
  EXPECT_EQ(answer.header("Upgrade"), "websocket");
  EXPECT_EQ(answer.header("access-control-allow-origin"), "app://main");
  EXPECT_EQ(answer.header("access-control-expose-headers"), "content-type,content-disposition");

  ASSERT_NE(main_pc.next_peer(), nullptr);
  auto requests = main_pc.upgrade_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/api/v1/events");
  std::vector<std::string> names;
  for (const auto& [name, value] : requests[0].headers) names.push_back(name);
  // Comparing the whole list fixes the order and also proves absence: the browser's Origin,
  // Authorization and Cookie must not turn up here.
  EXPECT_EQ(names, (std::vector<std::string>{"Host", "Connection", "Upgrade", "Sec-WebSocket-Version",
                                             "Sec-WebSocket-Key", "X-Device-Token"}));
  EXPECT_EQ(requests[0].header("Host"), "127.0.0.1:" + std::to_string(main_pc.port()));
  EXPECT_EQ(requests[0].header("Connection"), "Upgrade");
  EXPECT_EQ(requests[0].header("Sec-WebSocket-Version"), "13");
  // The key is 16 bytes in base64, which makes 6 groups of 4 characters.
  EXPECT_EQ(requests[0].header("Sec-WebSocket-Key").size(), 24u);
  EXPECT_EQ(requests[0].header("X-Device-Token"), "tok-\xe9\tx");
}

TEST_F(EventSocket, TheDeviceTokenIsLeftOutOnlyWhenItHoldsAControlByteOtherThanTab) {
  WssTestServer main_pc(cert);
  struct Case {
    std::string token;
    bool sent;
  };
  // An empty token is still sent, as a header with an empty value. The NUL row needs the explicit
  // length 5, since a string built from the bare literal would end at \0 and hold just "nul".
  const std::vector<Case> cases = {{"line\nfeed", false}, {"del\x7f", false}, {"", true}, {std::string("nul\0x", 5), false}};
  for (const auto& c : cases) {
    pair(pairing_for({"127.0.0.1"}, main_pc.port(), cert.fingerprint, c.token));
    BrowserSocket browser(relay.port());
    ASSERT_TRUE(browser.open());
    ASSERT_NE(main_pc.next_peer(), nullptr);
    // One server collects the requests of all rows, so the last one is this row's; next_peer()
    // above has made sure it is there.
    const auto request = main_pc.upgrade_requests().back();
    EXPECT_EQ(request.header_count("X-Device-Token"), c.sent ? 1 : 0) << c.token;
    if (c.sent) EXPECT_EQ(request.header("X-Device-Token"), c.token);
  }
}

// The browser is accepted before there is an upstream, so what it sends meanwhile has to be kept
// and then go out in order.
TEST_F(EventSocket, TheAuthMessageSentBeforeTheUpstreamIsReadyArrivesFirst) {
  WssServerOptions slow;
  slow.handshake_delay = 2s;  // ample time to send both while it waits
  WssTestServer main_pc(cert, slow);
  pair(pairing_for({"127.0.0.1"}, main_pc.port(), cert.fingerprint));
  BrowserSocket browser(relay.port());
  ASSERT_TRUE(browser.open());
  browser.peer().send_text(R"({"type":"auth","token":"session-1"})");
  const auto sent_at = Clock::now();
  browser.peer().send_text("second");
  auto peer = main_pc.next_peer();
  ASSERT_NE(peer, nullptr);
  // back() needs an entry. The accept time plus the handshake delay is taken as the moment the
  // upstream gets ready; if this thread was too slow to send before it, the next check fails
  // rather than letting the test pass without covering the wait.
  ASSERT_FALSE(main_pc.accepted().empty());
  EXPECT_LT(sent_at, main_pc.accepted().back() + 2s);  // sent while the main PC still answered nothing
  EXPECT_EQ(peer->log().wait_messages(2),
            (std::vector<std::string>{R"({"type":"auth","token":"session-1"})", "second"}));
}

// Both sides send at once, each with its own mix of kinds: every third message is binary one way,
// every second the other way.
TEST_F(EventSocket, MessagesKeepTheirOrderAndKindBothWays) {
  WssTestServer main_pc(cert);
  pair(pairing_for({"127.0.0.1"}, main_pc.port(), cert.fingerprint));
  BrowserSocket browser(relay.port());
  ASSERT_TRUE(browser.open());
  auto peer = main_pc.next_peer();
  ASSERT_NE(peer, nullptr);
  constexpr int kCount = 300;
  // Payloads 0, 50, 100, 150, 200 and 250 are empty, because an empty message must still arrive as
  // a message.
  auto payload = [](const char* side, int i) { return i % 50 == 0 ? std::string() : side + std::to_string(i); };
  std::thread up([&] {
    for (int i = 0; i < kCount; ++i) {
      if (i % 3 == 0)
        browser.peer().send_binary(payload("c", i));
      else
        browser.peer().send_text(payload("c", i));
    }
  });
  for (int i = 0; i < kCount; ++i) {
    // Binary messages grow with i, from nothing at 0 to 28,910 bytes at 298 (4 for "m298" and 298
    // * 97 of filler). FF cannot occur in UTF-8, so this filler would be ill-formed as text.
    if (i % 2 == 0)
      peer->send_binary(payload("m", i) + std::string(i * 97, '\xff'));
    else
      peer->send_text(payload("m", i));
  }
  up.join();
  auto at_main_pc = peer->log().wait(kCount);
  auto at_browser = browser.log().wait(kCount);
  ASSERT_EQ(at_main_pc.size(), static_cast<std::size_t>(kCount));
  ASSERT_EQ(at_browser.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(at_main_pc[i].kind, i % 3 == 0 ? WsEvent::Kind::binary : WsEvent::Kind::text) << i;
    EXPECT_EQ(at_main_pc[i].data, payload("c", i)) << i;
    EXPECT_EQ(at_browser[i].kind, i % 2 == 0 ? WsEvent::Kind::binary : WsEvent::Kind::text) << i;
    EXPECT_EQ(at_browser[i].data, i % 2 == 0 ? payload("m", i) + std::string(i * 97, '\xff') : payload("m", i)) << i;
  }
}

// A masked client frame (key 0, so the payload reads as is).
std::string client_frame(unsigned opcode, const std::string& payload) {
  std::string f;
  f += static_cast<char>(0x80 | opcode);
  // The top bit says the frame is masked and the low seven hold the length, so payloads must stay
  // within 125 bytes: 126 and 127 announce a longer length field. client_frame(0x1, "a") gives 81
  // 81 00 00 00 00 61.
  f += static_cast<char>(0x80 | payload.size());
  f += std::string(4, '\0');
  return f + payload;
}

TEST_F(EventSocket, BurstsThatArriveTogetherKeepMessagesAndPingsInOrder) {
  WssTestServer main_pc(cert);
  pair(pairing_for({"127.0.0.1"}, main_pc.port(), cert.fingerprint));
  // The upgrade request and a burst of messages with pings among them, in
  // one write: the relay reads them all at once and passes them on together.
  std::string burst = upgrade_request(
      "Origin: app://main\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n");
  std::vector<std::pair<WsEvent::Kind, std::string>> expected;
  for (int i = 0; i < 300; ++i) {
    const std::string text = "c" + std::to_string(i);
    burst += client_frame(0x1, text);
    expected.emplace_back(WsEvent::Kind::text, text);
    // True for 7, 47, 87 and so on up to 287: eight pings among 300 messages, so 308 events are
    // expected. A ping that overtook messages still held in the relay would break the order.
    if (i % 40 == 7) {
      burst += client_frame(0x9, "p" + std::to_string(i));
      expected.emplace_back(WsEvent::Kind::ping, "p" + std::to_string(i));
    }
  }
  asio::io_context io;
  asio::ip::tcp::socket client(io);
  client.connect({asio::ip::make_address("127.0.0.1"), relay.port()});
  asio::write(client, asio::buffer(burst));
  auto peer = main_pc.next_peer();
  ASSERT_NE(peer, nullptr);
  const auto at_main_pc = peer->log().wait(expected.size());
  ASSERT_EQ(at_main_pc.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(at_main_pc[i].kind, expected[i].first) << i;
    EXPECT_EQ(at_main_pc[i].data, expected[i].second) << i;
  }

  // The other way: many TLS records waiting at once, pings among them.
  std::vector<std::pair<unsigned, std::string>> sent;
  for (int i = 0; i < 300; ++i) {
    const std::string text = "m" + std::to_string(i);
    peer->send_text(text);
    sent.emplace_back(0x1, text);
    if (i % 40 == 7) {
      peer->ping("q" + std::to_string(i));
      sent.emplace_back(0x9, "q" + std::to_string(i));
    }
  }
  // Reads the 101 answer, the relay's pongs and the relayed frames (unmasked).
  std::string in;
  std::vector<std::pair<unsigned, std::string>> got;
  // npos until the head of the 101 is complete, then the index in `in` of the next frame to parse.
  std::size_t at = std::string::npos;
  client.non_blocking(false);
  const auto deadline = Clock::now() + 10s;
  while (got.size() < sent.size() && Clock::now() < deadline) {
    char chunk[4096];
    boost::system::error_code ec;
    const auto n = client.read_some(asio::buffer(chunk), ec);
    if (ec) break;
    in.append(chunk, n);
    if (at == std::string::npos) {
      const auto head_end = in.find("\r\n\r\n");
      if (head_end == std::string::npos) continue;
      at = head_end + 4;
    }
    // Takes each complete frame in the buffer. One cut off by the end of a read leaves `at` where
    // it is until more bytes come. The text "m0" arrives as 81 02 6D 30 and moves `at` by 4.
    while (in.size() >= at + 2) {
      const unsigned opcode = static_cast<unsigned char>(in[at]) & 0x0f;
      const std::size_t len = static_cast<unsigned char>(in[at + 1]) & 0x7f;  // all short here
      if (in.size() < at + 2 + len) break;
      // Pongs for the client's own pings come in between at no fixed place, so they stay out of
      // the comparison; the main PC's pings stay in.
      if (opcode != 0xA) got.emplace_back(opcode, in.substr(at + 2, len));
      at += 2 + len;
    }
  }
  EXPECT_EQ(got, sent);
}

// Frame header of a binary frame over the frame limit (masked, key 0).
std::string oversized_frame_header() {
  std::string h("\x82\xff", 2);
  const std::uint64_t len = 17ull * 1024 * 1024;
  // Highest byte first: 17 MiB is 0x1100000, so the eight bytes are 00 00 00 00 01 10 00 00. No
  // payload follows, so the announced length alone has to make the relay refuse the frame.
  for (int i = 7; i >= 0; --i) h += static_cast<char>((len >> (8 * i)) & 0xff);
  return h + std::string(4, '\0');
}

// The three messages are whole and valid, and the frame after them is not. The relay must pass on
// what it has already read before it acts on the error.
TEST_F(EventSocket, MessagesReadTogetherWithAnOversizedFrameArePassedOnBeforeTheClose) {
  WssTestServer main_pc(cert);
  pair(pairing_for({"127.0.0.1"}, main_pc.port(), cert.fingerprint));
  const std::string request = upgrade_request(
      "Origin: app://main\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n");
  const std::string messages = client_frame(0x1, "a") + client_frame(0x1, "b") + client_frame(0x1, "c");
  for (const bool with_request : {true, false}) {  // read with the upgrade request, or on their own
    SCOPED_TRACE(with_request);
    asio::io_context io;
    asio::ip::tcp::socket client(io);
    client.connect({asio::ip::make_address("127.0.0.1"), relay.port()});
    std::string in;
    if (!with_request) {
      asio::write(client, asio::buffer(request));
      while (in.find("\r\n\r\n") == std::string::npos) {
        char chunk[1024];
        in.append(chunk, client.read_some(asio::buffer(chunk)));
      }
    }
    auto peer_waiting = std::async(std::launch::async, [&] { return main_pc.next_peer(); });
    // Sent on its own, the burst is held back until the upstream is up, so that it does not reach
    // a relay that is still connecting; the other round covers that case.
    if (!with_request) ASSERT_NE(peer_waiting.wait_for(10s), std::future_status::timeout);
    asio::write(client, asio::buffer((with_request ? request : std::string()) + messages + oversized_frame_header()));
    auto peer = peer_waiting.get();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->log().wait_messages(3), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(closed_without_code(peer->log().wait_end(5s)));
    // The interface's connection is dropped without a close frame.
    boost::system::error_code ec;
    for (char chunk[1024]; !ec;) in.append(chunk, client.read_some(asio::buffer(chunk), ec));
    const auto head_end = in.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos);
    // Even an empty close frame would add two bytes here.
    EXPECT_EQ(in.size(), head_end + 4) << "bytes after the 101";
  }
}

// There are two pongs because the relay answers the ping itself and also passes it on, so the main
// PC's pong comes back as the second.
TEST_F(EventSocket, APingThroughTheRelayGetsTwoPongs) {
  WssTestServer main_pc(cert);
  pair(pairing_for({"127.0.0.1"}, main_pc.port(), cert.fingerprint));
  BrowserSocket browser(relay.port());
  ASSERT_TRUE(browser.open());
  auto peer = main_pc.next_peer();
  ASSERT_NE(peer, nullptr);

  browser.peer().ping("are-you-there");
  auto at_browser = browser.log().wait(2, 3s);
  ASSERT_EQ(at_browser.size(), 2u);
  for (const auto& e : at_browser) {
    EXPECT_EQ(e.kind, WsEvent::Kind::pong);
    EXPECT_EQ(e.data, "are-you-there");
  }
  auto at_main_pc = peer->log().wait(1, 3s);
  ASSERT_EQ(at_main_pc.size(), 1u);
  EXPECT_EQ(at_main_pc[0].kind, WsEvent::Kind::ping);

  peer->ping("");  // the other way, empty payload
  // The log still holds the browser's ping, so three entries are that one plus two pongs for the
  // empty ping.
  auto pongs = peer->log().wait(3, 3s);
  ASSERT_EQ(pongs.size(), 3u);
  EXPECT_EQ(pongs[1].kind, WsEvent::Kind::pong);
  EXPECT_EQ(pongs[2].kind, WsEvent::Kind::pong);
  // and the messages after them still flow
  browser.peer().send_text("after");
  EXPECT_EQ(peer->log().wait_messages(1), std::vector<std::string>{"after"});
}

TEST_F(EventSocket, ClosingFromEitherSidePassesNeitherCodeNorReason) {
  WssTestServer main_pc(cert);
  pair(pairing_for({"127.0.0.1"}, main_pc.port(), cert.fingerprint));
  {
    BrowserSocket browser(relay.port());
    ASSERT_TRUE(browser.open());
    auto peer = main_pc.next_peer();
    ASSERT_NE(peer, nullptr);
    browser.peer().close(1000, "screen closed");
    EXPECT_TRUE(closed_without_code(peer->log().wait_end(5s)));
  }
  {
    BrowserSocket browser(relay.port());
    ASSERT_TRUE(browser.open());
    auto peer = main_pc.next_peer();
    ASSERT_NE(peer, nullptr);
    peer->close(1000, "server going down");
    EXPECT_TRUE(closed_without_code(browser.log().wait_end(5s)));
    // What the closing side sees last is left open here; its connection just has to end.
    const auto end = peer->log().wait_end(5s);
    EXPECT_TRUE(end.has_value());
  }
}

// drop() ends a connection with no close frame, yet the far side still gets a regular one: the
// relay turns the loss into a close of the other side.
TEST_F(EventSocket, AConnectionLostWithoutCloseFrameClosesTheOtherSide) {
  WssTestServer main_pc(cert);
  pair(pairing_for({"127.0.0.1"}, main_pc.port(), cert.fingerprint));
  {
    BrowserSocket browser(relay.port());
    ASSERT_TRUE(browser.open());
    auto peer = main_pc.next_peer();
    ASSERT_NE(peer, nullptr);
    browser.peer().drop();
    EXPECT_TRUE(closed_without_code(peer->log().wait_end(5s)));
  }
  {
    BrowserSocket browser(relay.port());
    ASSERT_TRUE(browser.open());
    auto peer = main_pc.next_peer();
    ASSERT_NE(peer, nullptr);
    peer->drop();
    EXPECT_TRUE(closed_without_code(browser.log().wait_end(5s)));
  }
}

TEST_F(EventSocket, OversizedFramesAndMessagesFromTheMainPcCloseTheInterface) {
  WssTestServer main_pc(cert);
  pair(pairing_for({"127.0.0.1"}, main_pc.port(), cert.fingerprint));
  constexpr std::size_t MiB = 1024 * 1024;
  struct Case {
    std::size_t size;
    std::size_t frame;  // 0: one frame
    bool delivered;
  };
  // The rows separate a limit per frame from a limit per message. 70 MiB in one frame breaks both;
  // in 1 MiB frames just the message limit can refuse it. 17 MiB in one frame breaks the frame
  // limit alone, as a message of 20 MiB in small frames gets through.
  const std::vector<Case> cases = {
      {70 * MiB, 0, false},      // a 70 MiB frame
      {70 * MiB, MiB, false},    // a 70 MiB message in 1 MiB frames
      {17 * MiB, 0, false},      // one frame over 16 MiB
      {20 * MiB, MiB, true},     // within both limits
  };
  for (const auto& c : cases) {
    BrowserSocket browser(relay.port());
    ASSERT_TRUE(browser.open());
    auto peer = main_pc.next_peer();
    ASSERT_NE(peer, nullptr);
    peer->send_binary(std::string(c.size, 'x'), c.frame);
    if (c.delivered) {
      auto got = browser.log().wait_messages(1, 20s);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].size(), c.size);
      continue;
    }
    EXPECT_TRUE(closed_without_code(browser.log().wait_end(10s))) << c.size << " " << c.frame;
    // The main PC gets no close frame: its connection is dropped.
    EXPECT_TRUE(ended_without_close_frame(peer->log().wait_end(10s))) << c.size << " " << c.frame;
  }
}

// The same rule the other way round: the side that sent the oversized frame is dropped, the other
// is closed with a frame that holds no code.
TEST_F(EventSocket, AnOversizedFrameFromTheInterfaceClosesTheMainPcSide) {
  WssTestServer main_pc(cert);
  pair(pairing_for({"127.0.0.1"}, main_pc.port(), cert.fingerprint));
  BrowserSocket browser(relay.port());
  ASSERT_TRUE(browser.open());
  auto peer = main_pc.next_peer();
  ASSERT_NE(peer, nullptr);
  browser.peer().send_binary(std::string(17 * 1024 * 1024, 'y'));
  EXPECT_TRUE(closed_without_code(peer->log().wait_end(10s)));
  EXPECT_TRUE(ended_without_close_frame(browser.log().wait_end(10s)));
}

// A pairing exists, so the upgrade is accepted; with no address to try, the relay gets no upstream
// and ends the connection. The port plays no part.
TEST_F(EventSocket, APairingWithoutAddressesClosesTheSocketAtOnceWithoutCloseFrame) {
  pair(pairing_for({}, 7443, cert.fingerprint));
  BrowserSocket browser(relay.port());
  ASSERT_TRUE(browser.open());
  const auto end = browser.log().wait_end(20s);
  EXPECT_TRUE(ended_without_close_frame(end));
  ASSERT_TRUE(end.has_value());
  EXPECT_LT(end->at - browser.opened_at(), 3s);  // not after a connect limit
}

TEST_F(EventSocket, AnAddressThatNeverAnswersTcpGivesUpAfterSixSeconds) {
  vendaro::test::FullBacklogListener never;
  pair(pairing_for({"127.0.0.1"}, never.port(), cert.fingerprint));
  BrowserSocket browser(relay.port());
  ASSERT_TRUE(browser.open());
  const auto end = browser.log().wait_end(10s);
  ASSERT_TRUE(ended_without_close_frame(end));
  // Half a second is left below the limit, as the relay may start counting before the browser
  // notes opened_at. The 10 s wait above exceeds the 9 s bound, so a slightly late end is measured
  // rather than missed.
  EXPECT_GT(end->at - browser.opened_at(), 5500ms);
  EXPECT_LT(end->at - browser.opened_at(), 9s);
}

// TCP connects at once here, so the time limit has to cover the TLS handshake as well; a limit on
// the TCP connect alone would leave this socket open.
TEST_F(EventSocket, AnAddressThatNeverCompletesTlsGivesUpAfterSixSeconds) {
  vendaro::test::SilentServer silent;
  pair(pairing_for({"127.0.0.1"}, silent.port(), cert.fingerprint));
  BrowserSocket browser(relay.port());
  ASSERT_TRUE(browser.open());
  const auto end = browser.log().wait_end(10s);
  ASSERT_TRUE(ended_without_close_frame(end));
  EXPECT_GT(end->at - browser.opened_at(), 5500ms);
  EXPECT_LT(end->at - browser.opened_at(), 9s);
}

TEST_F(EventSocket, AddressesAreTriedFromThePreferredOneAndAChangedCertificateFailsItsAddress) {
  for (std::size_t preferred : {std::size_t{2}, std::size_t{5}}) {
    // A pairing has one port for all its hosts, so it must be free on the three addresses
    // together.
    const std::uint16_t port = port_free_on_all({"127.0.0.2", "127.0.0.3", "127.0.0.4"});
    WssServerOptions at2, at3;
    at2.address = "127.0.0.2";
    at2.port = port;
    at3.address = "127.0.0.3";
    at3.port = port;
    WssTestServer changed(make_cert(), at2);  // another certificate than the paired one
    WssTestServer paired_pc(cert, at3);
    ClosingListener closing("127.0.0.4", port);
    pair(pairing_for({"127.0.0.2", "127.0.0.3", "127.0.0.4"}, port, cert.fingerprint), preferred);

    BrowserSocket browser(relay.port());
    ASSERT_TRUE(browser.open());
    auto peer = paired_pc.next_peer();
    ASSERT_NE(peer, nullptr) << preferred;
    // One accept each: no address is skipped or tried twice. The accept times then prove the
    // order.
    ASSERT_EQ(closing.accepted().size(), 1u);
    ASSERT_EQ(changed.accepted().size(), 1u);
    ASSERT_EQ(paired_pc.accepted().size(), 1u);
    EXPECT_LT(closing.accepted()[0], changed.accepted()[0]);
    EXPECT_LT(changed.accepted()[0], paired_pc.accepted()[0]);
    // The relay stops during TLS, so no upgrade request, and with it no device token, reaches a
    // server with another certificate.
    EXPECT_TRUE(changed.upgrade_requests().empty());  // refused at the certificate
    browser.peer().send_text("hello");
    EXPECT_EQ(peer->log().wait_messages(1), std::vector<std::string>{"hello"});
  }
}

// A 401 counts as a failed address and no more: the tries go on, and neither the file nor the
// pairing in memory is given up, even though the body says the device is not paired.
TEST_F(EventSocket, ARefusedHandshakeTriesTheNextAddressAndChangesNoPairing) {
  const std::uint16_t port = port_free_on_all({"127.0.0.2", "127.0.0.3"});
  WssServerOptions refusing, good;
  refusing.address = "127.0.0.2";
  refusing.port = port;
  refusing.refuse_status = 401;
  refusing.refuse_body = R"({"error":{"code":"DEVICE_NOT_PAIRED","message":"Unknown device"}})";
  good.address = "127.0.0.3";
  good.port = port;
  WssTestServer refuser(cert, refusing);
  WssTestServer main_pc(cert, good);
  { std::ofstream(dir.path() / "pairing.json") << "{}"; }
  auto installed = pair(pairing_for({"127.0.0.2", "127.0.0.3"}, port, cert.fingerprint));

  BrowserSocket browser(relay.port());
  ASSERT_TRUE(browser.open());
  ASSERT_NE(main_pc.next_peer(), nullptr);
  EXPECT_EQ(refuser.upgrade_requests().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "pairing.json"));
  // Compares pointers, so a pairing replaced by an equal copy would fail as well.
  EXPECT_EQ(current(), installed);
  EXPECT_EQ(installed->preferred_host.load(), 0u);  // success on the second address is not remembered

  // Only the refusing address: the socket closes without a close frame.
  pair(pairing_for({"127.0.0.2"}, port, cert.fingerprint));
  BrowserSocket refused(relay.port());
  ASSERT_TRUE(refused.open());
  EXPECT_TRUE(ended_without_close_frame(refused.log().wait_end(5s)));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "pairing.json"));
  EXPECT_NE(current(), nullptr);
}

// The relay's handshake asks for no subprotocol, so an answer that names one is not a valid reply.
// With a single address, that ends the browser's socket.
TEST_F(EventSocket, AnAnswerNamingASubprotocolFailsThatAddress) {
  WssServerOptions odd;
  odd.answer_subprotocol = true;
  WssTestServer main_pc(cert, odd);
  pair(pairing_for({"127.0.0.1"}, main_pc.port(), cert.fingerprint));
  BrowserSocket browser(relay.port());
  ASSERT_TRUE(browser.open());
  EXPECT_TRUE(ended_without_close_frame(browser.log().wait_end(5s)));
}

// The browser leaves during the 300 ms by which the main PC delays its handshake. The relay is not
// expected to abandon the attempt: a peer must turn up and then get a close frame.
TEST_F(EventSocket, AnInterfaceThatLeavesWhileTheRelayConnectsIsClosedAfterTheUpstreamOpens) {
  WssServerOptions slow;
  slow.handshake_delay = 300ms;
  WssTestServer main_pc(cert, slow);
  pair(pairing_for({"127.0.0.1"}, main_pc.port(), cert.fingerprint));
  BrowserSocket browser(relay.port());
  ASSERT_TRUE(browser.open());
  browser.peer().drop();
  auto peer = main_pc.next_peer();
  ASSERT_NE(peer, nullptr);
  EXPECT_TRUE(closed_without_code(peer->log().wait_end(5s)));
}

TEST_F(EventSocket, AnAcceptedSocketKeepsTheOldPairingWhenItIsForgotten) {
  WssServerOptions slow;
  slow.handshake_delay = 200ms;
  WssTestServer main_pc(cert, slow);
  pair(pairing_for({"127.0.0.1"}, main_pc.port(), cert.fingerprint, "old-token"));
  BrowserSocket browser(relay.port());
  ASSERT_TRUE(browser.open());
  // Forgets the pairing while the slowed handshake should still be under way. The socket has to go
  // on with the pairing it started from, hence the old token and the message still relayed below.
  install(nullptr);
  auto peer = main_pc.next_peer();
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(main_pc.upgrade_requests().back().header("X-Device-Token"), "old-token");
  browser.peer().send_text("still relayed");
  EXPECT_EQ(peer->log().wait_messages(1), std::vector<std::string>{"still relayed"});
  // New sockets are refused now.
  BrowserSocket later(relay.port());
  EXPECT_EQ(later.handshake().status, 503u);
}

// A writer holds the lock while a browser connects, then lets go with the pairing gone. The socket
// must neither open on the old pairing nor be refused early.
TEST_F(EventSocket, NewSocketsWaitForAWriterAndAreRefusedAfterAForget) {
  WssTestServer main_pc(cert);
  pair(pairing_for({"127.0.0.1"}, main_pc.port(), cert.fingerprint));
  std::promise<void> held, release;
  auto released = release.get_future().share();
  std::thread writer([&] {
    asio::io_context io;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          auto guard = co_await relay.pairing()->main_pc.write();
          held.set_value();
          // Blocks this thread with the guard in hand, which keeps the lock taken until the test
          // sets `release`.
          released.wait();
          *guard = nullptr;  // a forget
        },
        asio::detached);
    io.run();
  });
  // Without this wait the browser could get at the pairing before the writer has the lock, and
  // would be accepted.
  held.get_future().wait();
  // The constructor waits for the handshake's answer, so it has to run on a thread of its own.
  auto socket = std::async(std::launch::async, [&] { return std::make_unique<BrowserSocket>(relay.port()); });
  EXPECT_EQ(socket.wait_for(200ms), std::future_status::timeout);
  release.set_value();
  writer.join();
  auto browser = socket.get();
  EXPECT_FALSE(browser->open());
  EXPECT_EQ(browser->handshake().status, 503u);
}

TEST(EventSocketNames, UrlHostsAndTokenHeaders) {
  using vendaro::relay::url_host_usable;
  using vendaro::relay::valid_device_token_header;
  EXPECT_TRUE(url_host_usable("192.168.1.20"));
  EXPECT_TRUE(url_host_usable("mainpc.local"));
  // Brackets make an IPv6 address usable: without them its colons would clash with the one before
  // the port.
  EXPECT_TRUE(url_host_usable("[fe80::1]"));
  EXPECT_FALSE(url_host_usable("fe80::1"));  // a bare IPv6 address makes no URL
  EXPECT_FALSE(url_host_usable(""));
  EXPECT_FALSE(url_host_usable("main pc"));
  // Tab and bytes from 0x80 up may stand in a header value; a CR could end the header line early
  // and is refused.
  EXPECT_TRUE(valid_device_token_header("a\tb\x80\xff"));
  EXPECT_FALSE(valid_device_token_header("a\rb"));
}

}  // namespace
