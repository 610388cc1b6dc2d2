// Forwarding through a real relay to stand-in main PCs on loopback addresses.
#include <chrono>
#include <future>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "forwarding/station.h"
#include "relay/forward.h"
#include "relay/forward_headers.h"
#include "pairing/pairing_state.h"
#include "support/eventually.h"
#include "support/http_client.h"
#include "support/main_pc_stand_in.h"
#include "support/run_async.h"

namespace {

using namespace vendaro;
using namespace vendaro::test;
using namespace std::chrono_literals;
using boost::beast::http::verb;

// Tests compare this with the whole body, so key order, spacing and the final full stop must match
// what the relay sends, byte for byte.
constexpr const char* NOT_PAIRED_503 =
    R"({"error":{"code":"KESTA_NOT_PAIRED","message":"This PC is not paired with the main PC yet."}})";
constexpr const char* TOO_LARGE_413 = R"({"error":{"code":"TOO_LARGE","message":"The request is too large."}})";

// The first raw literal ends in an open bracket and the second starts with the closing one, so
// unreachable("no address") gives "Cannot reach the main PC (no address). Check that it is on and
// on the same network."
std::string unreachable(const std::string& failure) {
  return R"({"error":{"code":"MAIN_PC_UNREACHABLE","message":"Cannot reach the main PC ()" + failure +
         R"(). Check that it is on and on the same network."}})";
}

// Leaves the status at the default of ServedAnswer, which the tests below see as 200.
ServedAnswer ok(std::string body = "ok") {
  ServedAnswer a;
  a.body = std::move(body);
  return a;
}

// Answers with its own address, so a test sees which one served.
MainPcStandIn::Handler named(std::string name) {
  // The name is captured by copy because the handler runs on requests that arrive long after this
  // function has returned.
  return [name](const ServedRequest&) { return ok(name); };
}

TEST(ForwardBody, LimitIsExactOnPairedAndUnpairedStations) {
  const auto cert = make_cert();
  MainPcStandIn main_pc(cert, [](const ServedRequest& r) { return ok(std::to_string(r.body.size())); });
  Station unpaired;
  Station paired;
  paired.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));

  // 26,214,400 bytes is 25 * 1024 * 1024, the largest body the relay takes; the second string is
  // one byte longer, so the pair pins the limit from both sides.
  const std::string at_limit(26'214'400, 'b');
  const std::string over_limit(26'214'401, 'b');
  auto accepted = http_request(paired.relay.port(), verb::post, "/api/v1/upload", {}, at_limit);
  EXPECT_EQ(accepted.result_int(), 200u);
  EXPECT_EQ(accepted.body(), "26214400");
  ASSERT_EQ(main_pc.requests().size(), 1u);
  // The echoed length above would miss altered bytes, so the content that arrived is compared as
  // well.
  EXPECT_EQ(main_pc.requests()[0].body, at_limit);

  // The size is judged before the pairing: the unpaired station also answers 413 here, and gets to
  // its 503 only with a body that is within the limit.
  for (Station* station : {&paired, &unpaired}) {
    auto refused = http_request(station->relay.port(), verb::post, "/api/v1/upload", {}, over_limit);
    EXPECT_EQ(refused.result_int(), 413u);
    EXPECT_EQ(refused.body(), TOO_LARGE_413);
  }
  // Still the one accepted upload, so no part of the oversized body was passed on as a request.
  EXPECT_EQ(main_pc.requests().size(), 1u);
  auto unpaired_at_limit = http_request(unpaired.relay.port(), verb::post, "/api/v1/upload", {}, at_limit);
  EXPECT_EQ(unpaired_at_limit.result_int(), 503u);
  EXPECT_EQ(unpaired_at_limit.body(), NOT_PAIRED_503);
}

// Bodies held in memory are capped: past the cap the next one waits for
// room (its body is not even read yet) and is forwarded once there is some.
TEST(ForwardBody, BodiesPastTheMemoryCapWaitForRoom) {
  const auto cert = make_cert();
  std::promise<void> release;
  auto released = release.get_future().share();
  MainPcStandIn main_pc(cert, [released](const ServedRequest& r) {
    // Holds the first answer back so that its body keeps occupying the relay's memory. The 10 s
    // bound matters when an assertion returns early: the futures then wait for their requests
    // although nobody has set the promise.
    if (r.target == "/api/v1/first") released.wait_for(10s);
    return ok(std::to_string(r.body.size()));
  });
  auto options = without_adapters();
  // One body of 800,000 bytes fits under this cap, but two need 1,600,000, so the second has to
  // wait for the first to finish.
  options.server_limits.body_memory = 1'000'000;
  Station station(options);
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));
  const std::string body(800'000, 'b');
  const auto post = [&](const char* target) {
    // The target is copied because the parameter is gone once post returns, while the request
    // still runs on its own thread; the station and the body belong to the test and outlive it.
    return std::async(std::launch::async, [&, target] {
      return http_request(station.relay.port(), verb::post, target, {}, body);
    });
  };
  auto first = post("/api/v1/first");
  // The second request may start only when the first has reached the main PC; otherwise either one
  // could take the memory first and the order checked at the end would be chance.
  ASSERT_TRUE(eventually([&] { return main_pc.requests().size() == 1; }));
  auto second = post("/api/v1/second");
  // That something does not arrive cannot be waited for, so the second request is given a fixed
  // time in which it would show up if the cap did not hold it.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(main_pc.requests().size(), 1u);
  // Freeing the first answer releases its 800,000 bytes, which is the room the second request is
  // waiting for.
  release.set_value();
  EXPECT_EQ(first.get().body(), "800000");
  EXPECT_EQ(second.get().body(), "800000");
  ASSERT_EQ(main_pc.requests().size(), 2u);
  EXPECT_EQ(main_pc.requests()[1].target, "/api/v1/second");
}

TEST(ForwardRequest, TargetMethodAndBodyGoUpstreamUnchanged) {
  const auto cert = make_cert();
  MainPcStandIn main_pc(cert, [](const ServedRequest&) { return ok(); });
  Station station;
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));
  const auto port = station.relay.port();

  // The escaped slash must stay "%2F": decoding and encoding the target again on the way would
  // change what the main PC reads.
  EXPECT_EQ(http_request(port, verb::get, "/api/v1/orders?status=open&x=%2F").result_int(), 200u);
  EXPECT_EQ(http_request(port, verb::post, "/api/v1/empty").result_int(), 200u);
  EXPECT_EQ(http_request(port, verb::patch, "/api/v1/orders/7", {{"Content-Type", "application/json"}},
                         R"({"note":"no onions"})")
                .result_int(),
            200u);
  // Unlisted /kesta paths are the main PC's too.
  EXPECT_EQ(http_request(port, verb::get, "/kesta/status/").result_int(), 200u);
  // A method the framework does not know goes up as it came.
  const auto brewed = raw_exchange(port, "BREW /api/v1/pot HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                             "\r\nConnection: close\r\n\r\n");
  // With a start position of 0, rfind can match only at the very beginning, so this is a "starts
  // with" test that does not search the rest of the answer.
  EXPECT_EQ(brewed.rfind("HTTP/1.1 200", 0), 0u) << brewed;

  // Each exchange above ended before the next began, so the indexes follow the order of sending: 0
  // the GET, 1 the empty POST, 2 the PATCH, 3 the /kesta path and 4 the BREW request.
  const auto seen = main_pc.requests();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[4].method, "BREW");
  EXPECT_EQ(seen[4].target, "/api/v1/pot");
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/api/v1/orders?status=open&x=%2F");
  EXPECT_EQ(seen[0].body, "");
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].body, "");
  // An empty body may go up with no length or with a length of 0; both say the same, so both are
  // accepted.
  EXPECT_TRUE(seen[1].header("content-length").empty() || seen[1].header("content-length") == "0");
  EXPECT_EQ(seen[2].method, "PATCH");
  EXPECT_EQ(seen[2].body, R"({"note":"no onions"})");
  EXPECT_EQ(seen[2].header("content-type"), "application/json");
  EXPECT_EQ(seen[3].target, "/kesta/status/");
}

// A caller that hung up before the relay even looked at its request: the
// forward is abandoned at once, not held until the main PC answers.
TEST(ForwardRequest, ACallerGoneBeforeTheForwardStartsIsNotWaitedFor) {
  const auto cert = make_cert();
  std::promise<void> release;
  auto released = release.get_future().share();
  MainPcStandIn main_pc(cert, [released](const ServedRequest&) {
    // The main PC stays silent for longer than the 3 s allowed below, so a forward that waited for
    // its answer would still hold the pairing when the check is made.
    released.wait_for(10s);
    return ok();
  });
  Station station;
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));
  auto state = station.relay.pairing();
  // Whether the close is seen before or after the relay has read the request is a matter of
  // timing, so several rounds give both a chance.
  for (int round = 0; round < 5; ++round) {
    {
      boost::asio::io_context io;
      boost::asio::ip::tcp::socket socket(io);
      socket.connect({boost::asio::ip::make_address("127.0.0.1"), station.relay.port()});
      boost::asio::write(socket, boost::asio::buffer("GET /api/v1/orders HTTP/1.1\r\nHost: 127.0.0.1:" +
                                                     std::to_string(station.relay.port()) + "\r\n\r\n"));
      // Ends the stream behind the complete request: the relay can still read all of it and then
      // finds that the caller has finished. Leaving the block closes the socket altogether.
      socket.shutdown(boost::asio::ip::tcp::socket::shutdown_send);
    }  // gone before the relay read the request
    // A forward holds the pairing for reading until it ends.
    auto taken = std::async(std::launch::async, [&] {
      // Write access is granted once no reader is left, so getting it shows that the forward is
      // over. The slot is not changed and is given back when the coroutine ends, which leaves the
      // pairing in place for the next round.
      run_async([&]() -> boost::asio::awaitable<void> { auto slot = co_await state->main_pc.write(); }());
    });
    EXPECT_EQ(taken.wait_for(3s), std::future_status::ready) << "round " << round;
    // Leaving the loop destroys the future, and that blocks until its thread has finished. The
    // promise is not yet set at that point, so it is the 10 s bound in the handler that lets a
    // failed round end.
    if (taken.wait_for(0s) != std::future_status::ready) break;
  }
  release.set_value();
}

TEST(ForwardRequest, UnpairedStationAnswers503) {
  Station station;
  auto res = http_request(station.relay.port(), verb::get, "/api/v1/orders");
  EXPECT_EQ(res.result_int(), 503u);
  EXPECT_EQ(res.body(), NOT_PAIRED_503);
}

TEST(ForwardHeaders, RequestFilterDropsBrowserAndHopHeadersAndAddsTheToken) {
  const auto cert = make_cert();
  MainPcStandIn main_pc(cert, [](const ServedRequest&) { return ok(); });
  Station station;
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));

  // Mixes headers that must be dropped, one that must be replaced (the device token) and ones that
  // must pass. "Secret" looks like the "Sec-" family but has no dash after "Sec", so it passes.
  http_request(station.relay.port(), verb::get, "/api/v1/me",
               {{"Origin", "app://main"},
                {"Referer", "app://main/index.html"},
                {"Sec-Fetch-Mode", "cors"},
                {"sec-ch-ua", "x"},
                {"Proxy-Authorization", "Basic abc"},
                {"X-Device-Token", "forged"},
                {"Accept-Encoding", "gzip"},
                {"TE", "trailers"},
                {"Authorization", "Bearer session-1"},
                {"X-Multi", "one"},
                {"X-Multi", "two"},
                {"Cookie", "a=b"},
                {"Secret", "kept: only the sec- prefix counts"}});
  // at() throws if no request arrived, which fails the test cleanly, where an index into an empty
  // list would be undefined behaviour.
  const auto r = main_pc.requests().at(0);
  for (const char* gone : {"origin", "referer", "sec-fetch-mode", "sec-ch-ua", "proxy-authorization",
                           "accept-encoding", "te"})
    EXPECT_EQ(r.header_count(gone), 0) << gone;
  // Exactly one token may arrive: the page's "forged" value is taken out before the relay adds the
  // one of its pairing, so the main PC never has two to choose from.
  EXPECT_EQ(r.header_count("x-device-token"), 1);
  EXPECT_EQ(r.header("x-device-token"), "token-device-1");
  EXPECT_EQ(r.header("authorization"), "Bearer session-1");
  EXPECT_EQ(r.header("cookie"), "a=b");
  EXPECT_EQ(r.header("secret"), "kept: only the sec- prefix counts");
  // A repeated header must go up as separate fields in the order it came, not joined into one and
  // not cut down to the last value.
  std::vector<std::string> multi;
  for (const auto& [n, v] : r.headers)
    if (n == "X-Multi") multi.push_back(v);
  EXPECT_EQ(multi, (std::vector<std::string>{"one", "two"}));
  // The caller named the relay's port in Host; the main PC must see its own address and port
  // there.
  EXPECT_EQ(r.header("host"), "127.0.0.1:" + std::to_string(main_pc.port()));
}

// Headers the Connection header names are this hop's own.
TEST(ForwardHeaders, NamesListedInConnectionStayWithTheRelay) {
  const auto cert = make_cert();
  MainPcStandIn main_pc(cert, [](const ServedRequest&) { return ok(); });
  Station station;
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));
  // Both Connection fields count, not just the first, and the names they list match in any case:
  // "x-hop-two" takes out "X-HOP-TWO". X-Kept is not listed and so goes up.
  http_request(station.relay.port(), verb::get, "/api/v1/menu",
               {{"Connection", "keep-alive, X-Hop-One"},
                {"Connection", "x-hop-two"},
                {"X-Hop-One", "1"},
                {"X-HOP-TWO", "2"},
                {"X-Kept", "3"},
                {"Authorization", "Bearer session-1"}});
  const auto r = main_pc.requests().at(0);
  EXPECT_EQ(r.header_count("x-hop-one"), 0);
  EXPECT_EQ(r.header_count("x-hop-two"), 0);
  EXPECT_EQ(r.header("x-kept"), "3");
  EXPECT_EQ(r.header("authorization"), "Bearer session-1");
}

TEST(ForwardHeaders, TrailersOfAChunkedRequestAreDropped) {
  const auto cert = make_cert();
  MainPcStandIn main_pc(cert, [](const ServedRequest&) { return ok(); });
  Station station;
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));
  // The body comes in two chunks, five bytes and then two, which join to {"a":1}. The fields after
  // the closing chunk of size 0 are the trailers; one of them repeats Content-Type with another
  // value.
  const std::string request =
      "POST /api/v1/orders HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(station.relay.port()) +
      "\r\nContent-Type: application/json\r\n"
      "Transfer-Encoding: chunked\r\nTrailer: X-Checksum\r\nX-Last: kept\r\nConnection: close\r\n\r\n"
      "5\r\n{\"a\":\r\n2\r\n1}\r\n0\r\nX-Checksum: abc\r\nContent-Type: text/forged\r\n\r\n";
  const auto answer = raw_exchange(station.relay.port(), request);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  const auto r = main_pc.requests().at(0);
  EXPECT_EQ(r.body, R"({"a":1})");
  EXPECT_EQ(r.header_count("x-checksum"), 0);
  EXPECT_EQ(r.header_count("trailer"), 0);
  // A trailer named like a field of the head is dropped too, and the head's
  // own fields all stay.
  EXPECT_EQ(r.header_count("content-type"), 1);
  // If trailers were merged into the head, this would read "text/forged" or the count above would
  // be 2.
  EXPECT_EQ(r.header("content-type"), "application/json");
  EXPECT_EQ(r.header("x-last"), "kept");
}

// A body whose end the relay cannot find is refused, not taken as the next
// request: one request of the page must never reach the main PC as two.
TEST(ForwardRequest, AnUnknownBodyLengthOrASecondHostIsRefused) {
  const auto cert = make_cert();
  MainPcStandIn main_pc(cert, [](const ServedRequest&) { return ok(); });
  Station station;
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));
  const auto port = station.relay.port();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  // A complete request of its own, placed where the first one's body would be. A relay that
  // misjudged the end of the first would read this as the next request and forward it.
  const std::string smuggled = "GET /api/v1/second HTTP/1.1\r\n" + host + "\r\n";
  // In the first two cases chunked is not the last coding, so the end of the body cannot be told.
  // With gzip and then chunked it can, but the coding is not supported, hence 501 instead of 400.
  // A Content-Length that fits the bytes exactly does not rescue an unknown coding either.
  const struct {
    const char* what;
    std::string request;
    const char* status_line;
  } cases[] = {
      {"gzip alone", "POST /api/v1/first HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip\r\n\r\n" + smuggled,
       "HTTP/1.1 400 "},
      {"chunked then gzip",
       "POST /api/v1/first HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked, gzip\r\n\r\n" + smuggled,
       "HTTP/1.1 400 "},
      {"gzip then chunked",
       "POST /api/v1/first HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
           "0\r\n\r\n" + smuggled,
       "HTTP/1.1 501 "},
      {"gzip with a length",
       "POST /api/v1/first HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip\r\nContent-Length: " +
           std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled,
       "HTTP/1.1 400 "},
      {"HTTP/1.0 and chunked",
       "POST /api/v1/first HTTP/1.0\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled,
       "HTTP/1.1 400 "},
      {"two hosts", "GET /api/v1/first HTTP/1.1\r\n" + host + "Host: evil.example\r\n\r\n" + smuggled,
       "HTTP/1.1 400 "},
  };
  for (const auto& c : cases) {
    const auto answer = raw_exchange(port, c.request);
    EXPECT_EQ(answer.rfind(c.status_line, 0), 0u) << c.what << ": " << answer;
    // Answered once, and the connection closed after it.
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << c.what << ": " << answer;
  }
  // Checked over all cases together: neither the first request nor the one behind it may have been
  // forwarded.
  EXPECT_EQ(main_pc.requests().size(), 0u);
}

TEST(ForwardHeaders, EmptyDeviceTokenIsStillSent) {
  const auto cert = make_cert();
  MainPcStandIn main_pc(cert, [](const ServedRequest&) { return ok(); });
  Station station;
  auto pairing = pairing_for(cert, {"127.0.0.1"}, main_pc.port());
  // Changed before the install, so that the relay takes up the pairing with the empty token.
  pairing.deviceToken = "";
  station.install(pairing, false);
  http_request(station.relay.port(), verb::get, "/health");
  const auto r = main_pc.requests().at(0);
  // The count shows that the header is there at all, which its empty value alone would not make
  // clear.
  EXPECT_EQ(r.header_count("x-device-token"), 1);
  EXPECT_EQ(r.header("x-device-token"), "");
}

TEST(ForwardHeaders, AnswerFilterKeepsOnlyTheRelaysCrossOriginHeaders) {
  const auto cert = make_cert();
  MainPcStandIn main_pc(cert, [](const ServedRequest&) {
    ServedAnswer a;
    a.status = 201;
    a.body = "created";
    // The main PC's own cross-origin answers would allow any origin and credentials; they have to
    // be removed, since the relay gives its own. The two cookies show that repeated fields are not
    // merged.
    a.headers = {{"Access-Control-Allow-Origin", "*"},
                 {"Access-Control-Allow-Credentials", "true"},
                 {"Keep-Alive", "timeout=5"},
                 {"Connection", "keep-alive"},
                 {"Set-Cookie", "a=1"},
                 {"Set-Cookie", "b=2"},
                 {"Vary", "Accept"},
                 {"Content-Disposition", "attachment; filename=\"r.csv\""}};
    return a;
  });
  Station station;
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));
  auto res = http_request(station.relay.port(), verb::get, "/api/v1/reports", {{"Origin", "app://main"}});
  EXPECT_EQ(res.result_int(), 201u);
  EXPECT_EQ(res.body(), "created");
  // The origin of the calling page, not the "*" that the main PC sent.
  EXPECT_EQ(res["Access-Control-Allow-Origin"], "app://main");
  EXPECT_EQ(res.count("Access-Control-Allow-Credentials"), 0u);
  EXPECT_EQ(res.count("Keep-Alive"), 0u);
  EXPECT_EQ(res.count("Set-Cookie"), 2u);
  EXPECT_EQ(res["Content-Disposition"], "attachment; filename=\"r.csv\"");
  // The relay states the length itself: "created" has 7 bytes.
  EXPECT_EQ(res["Content-Length"], "7");
  std::vector<std::string> vary;
  // Beast keeps fields of equal name next to each other, so walking on from the first match until
  // the name changes visits them all.
  for (auto it = res.find("Vary"); it != res.end() && it->name_string() == "Vary"; ++it)
    vary.emplace_back(it->value());
  // The main PC sent a single Vary, so a second one has to be the relay's. The assertion also
  // guards front() below against an empty list.
  ASSERT_GE(vary.size(), 2u);
  EXPECT_EQ(vary.front(), "Accept");
}

// What the main PC's Connection header names belongs to its own hop.
TEST(ForwardHeaders, AnswerHeadersNamedByItsConnectionStayWithTheMainPc) {
  const auto cert = make_cert();
  MainPcStandIn main_pc(cert, [](const ServedRequest&) {
    ServedAnswer a;
    // Two Connection fields in different case, one with spaces around its value: the names must be
    // gathered from both and trimmed, or X-Other would slip through.
    a.headers = {{"Connection", "X-Hop, keep-alive"}, {"connection", " x-other "}, {"X-Hop", "1"},
                 {"X-Other", "2"}, {"X-Kept", "3"}};
    return a;
  });
  Station station;
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));
  auto res = http_request(station.relay.port(), verb::get, "/api/v1/menu");
  EXPECT_EQ(res.result_int(), 200u);
  EXPECT_EQ(res.count("X-Hop"), 0u);
  EXPECT_EQ(res.count("X-Other"), 0u);
  EXPECT_EQ(res["X-Kept"], "3");
}

TEST(ForwardHeaders, FilterTables) {
  using relay::dropped_answer_header;
  using relay::dropped_request_header;
  // Some entries match as whole names and some as prefixes. "te" is dropped but "tes" below is
  // not, while "sec-" and "proxy-" cover everything that starts with them, including the bare
  // prefix.
  for (const char* name : {"te", "Host", "origin", "Referer", "upgrade", "Trailer", "connection", "Keep-Alive",
                           "content-length", "X-Device-Token", "accept-encoding", "Transfer-Encoding", "sec-",
                           "Sec-WebSocket-Key", "proxy-", "Proxy-Connection"})
    EXPECT_TRUE(dropped_request_header(name)) << name;
  // "sec" and "proxy" lack the dash of the prefix, and "x-sec-a" has it in the wrong place, so
  // none of them is dropped.
  for (const char* name : {"authorization", "cookie", "content-type", "tes", "sec", "proxy", "x-sec-a", "accept"})
    EXPECT_FALSE(dropped_request_header(name)) << name;
  for (const char* name : {"transfer-encoding", "Content-Length", "connection", "keep-alive",
                           "access-control-", "Access-Control-Allow-Origin"})
    EXPECT_TRUE(dropped_answer_header(name)) << name;
  // The two tables differ: "upgrade" is dropped from requests but kept on answers.
  for (const char* name : {"vary", "set-cookie", "access-control", "upgrade", "content-type"})
    EXPECT_FALSE(dropped_answer_header(name)) << name;
}

// A full URL naming the relay is read as its path (a relay route stays the
// relay's); any other target that is not a path is refused.
TEST(ForwardRequest, TargetsOtherThanOurPathsAreRefused) {
  const auto cert = make_cert();
  MainPcStandIn main_pc(cert, [](const ServedRequest& r) { return ok(r.target); });
  Station station;
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));
  const auto port = station.relay.port();
  const std::string own = "127.0.0.1:" + std::to_string(port);
  const struct {
    std::string target;
    const char* status_line;
    const char* body;  // what the answer ends with
  } cases[] = {
      {"/api/v1/orders?status=open", "HTTP/1.1 200 ", "/api/v1/orders?status=open"},
      {"http://" + own + "/health?x=1", "HTTP/1.1 200 ", "/health?x=1"},
      {"HTTP://localhost:" + std::to_string(port) + "?x=1", "HTTP/1.1 200 ", "/?x=1"},
      {"http://" + own + "/kesta/status", "HTTP/1.1 200 ", "\"paired\":true"},
      {"http://10.0.0.9:" + std::to_string(port) + "/api/v1/menu", "HTTP/1.1 400 ", "not a path on this server"},
      {"http://" + own + "@evil.example/api", "HTTP/1.1 400 ", "not a path on this server"},
      {"@" + own + "/api/v1/menu", "HTTP/1.1 400 ", "not a path on this server"},
      {own, "HTTP/1.1 400 ", "not a path on this server"},
  };
  for (const auto& c : cases) {
    const auto answer = raw_exchange(
        port, "GET " + c.target + " HTTP/1.1\r\nHost: " + own + "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(answer.rfind(c.status_line, 0), 0u) << c.target << ": " << answer;
    EXPECT_NE(answer.find(c.body), std::string::npos) << c.target << ": " << answer;
  }
  // CONNECT carries a host and port as its target, never a path, so it is refused even when it
  // names the relay itself.
  const auto connect = raw_exchange(port, "CONNECT " + own + " HTTP/1.1\r\nHost: " + own + "\r\n\r\n");
  EXPECT_EQ(connect.rfind("HTTP/1.1 400 ", 0), 0u) << connect;
  // Three of the eight targets go up: the plain path and the two full URLs that name no relay
  // route. The status URL is answered by the relay, and the refused ones, CONNECT included, are
  // not forwarded.
  ASSERT_EQ(main_pc.requests().size(), 3u);
  EXPECT_EQ(main_pc.requests()[1].target, "/health?x=1");
}

TEST(ForwardBrokenAnswer, AStatusOutside100To599IsABadAnswer) {
  const auto cert = make_cert();
  MainPcStandIn main_pc(cert, [](const ServedRequest& r) {
    ServedAnswer a;
    // The target picks the status: "/600" without its slash is 600.
    a.status = static_cast<unsigned>(std::stoi(r.target.substr(1)));
    return a;
  });
  Station station;
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));
  for (const unsigned status : {600u, 999u}) {
    auto res = http_request(station.relay.port(), verb::get, "/" + std::to_string(status));
    EXPECT_EQ(res.result_int(), 502u) << status;
    EXPECT_EQ(res.body(), R"({"error":{"code":"KESTA_ERROR","message":"Bad answer."}})");
  }
  // The upper edge: 599 is still a valid status and is passed on as it is, while 600 above becomes
  // 502.
  EXPECT_EQ(http_request(station.relay.port(), verb::get, "/599").result_int(), 599u);
}

// Heads whose status line holds no status an answer may have are the main
// PC's answer all the same: 502 "Bad answer." at once, like 600, and the
// request goes to no other address (for a write: it may have been acted on).
TEST(ForwardBrokenAnswer, AStatusLineWithoutAValidStatusIsABadAnswerFromThatAddress) {
  const auto cert = make_cert();
  const std::vector<std::string> hosts{"127.0.0.2", "127.0.0.3"};
  const auto port = common_free_port(hosts);
  const std::string bad_answer = R"({"error":{"code":"KESTA_ERROR","message":"Bad answer."}})";
  // The target names the head sent back.
  MainPcStandIn first(cert, [](const ServedRequest& r) {
    ServedAnswer a;
    const std::string status = r.target.substr(r.target.rfind('/') + 1);
    if (status == "101") {
      // Switching protocols nobody asked for, on a connection that stays open.
      a.raw = "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n";
      // With the connection left open the relay gets no end of stream to react to, so it must give
      // up on the head alone.
      a.hold_open = true;
    } else {
      // The rest of the answer is well formed, with a body that matches its length, so the status
      // is the one thing wrong with it.
      a.raw = "HTTP/1.1 " + status + " Answer\r\nContent-Length: 2\r\n\r\nok";
    }
    return a;
  }, hosts[0], port);
  MainPcStandIn second(cert, [](const ServedRequest&) { return ok("second"); }, hosts[1], port);
  Station station;
  // Far below the 90 s of the product, far above an answer's time.
  station.install(pairing_for(cert, hosts, port), false, {5s, 20s});

  // Covers numbers out of range (000, 099, 600, 999), the wrong number of digits (20, 2000), signs
  // that a lenient number parser would accept (+200, -20), letters in place of zeros (2OO) and a
  // switch of protocol that was not requested (101).
  const std::vector<std::string> statuses{"000", "099", "20", "2000", "+200", "-20", "2OO", "600", "999", "101"};
  std::size_t sent = 0;
  for (const auto& status : statuses) {
    for (const verb method : {verb::get, verb::post}) {
      const auto started = std::chrono::steady_clock::now();
      const auto res = http_request(station.relay.port(), method, "/api/v1/status/" + status, {},
                                    method == verb::post ? R"({"amountMinor":5000})" : "");
      ++sent;
      EXPECT_EQ(res.result_int(), 502u) << status << " " << method;
      EXPECT_EQ(res.body(), bad_answer) << status << " " << method;
      // Half of the 20 s passed to install, so an answer that came only because that limit ran out
      // would fail here.
      EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << status << " " << method;
      // Host 0 stays preferred: a bad answer is no reason to start the next request at the other
      // address.
      EXPECT_EQ(station.slot()->preferred_host.load(), 0u) << status;
    }
  }
  // Ten statuses with two methods make 20 requests, each received exactly once, so nothing was
  // sent again to the same address either.
  EXPECT_EQ(first.requests().size(), sent);
  EXPECT_EQ(second.requests().size(), 0u);
}

TEST(ForwardBrokenAnswer, BodyFailingHalfwayGivesStatusWithEmptyBody) {
  const auto cert = make_cert();
  MainPcStandIn main_pc(cert, [](const ServedRequest&) {
    ServedAnswer a;
    a.status = 200;
    a.body = std::string(10000, 'x');
    a.headers = {{"X-Kept", "1"}};
    // The status and headers arrive whole and the connection fails within the 10,000 bytes, so the
    // relay already knows the status when the body breaks off.
    a.cut_body = true;
    return a;
  });
  Station station;
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));
  auto res = http_request(station.relay.port(), verb::get, "/api/v1/menu");
  EXPECT_EQ(res.result_int(), 200u);
  EXPECT_EQ(res.body(), "");
  // The length has to be that of the empty body; passing on the announced one would leave the
  // caller waiting for bytes that never come.
  EXPECT_EQ(res["Content-Length"], "0");
  EXPECT_EQ(res["X-Kept"], "1");
}

// Three addresses of one main PC on one port.
struct ThreeAddresses : ::testing::Test {
  const TestCert cert = make_cert();
  // preferred_host in the tests below is an index into this list.
  const std::vector<std::string> hosts{"127.0.0.2", "127.0.0.3", "127.0.0.4"};
  // Members are initialised in the order of declaration, so hosts has to stand above the port that
  // is looked up for it.
  const std::uint16_t port = common_free_port(hosts);
  Station station;
};

TEST_F(ThreeAddresses, OrderStartsAtThePreferredHostAndTheAnsweringOneBecomesPreferred) {
  // Host 1 never completes a connect, host 2 refuses, host 0 answers.
  UnansweredListener silent(hosts[1], port);
  MainPcStandIn host0(cert, named("host0"), hosts[0], port);
  // Long enough for host 0's handshake on a loaded machine (also in a
  // sanitizer build), and short of the 7 s a connect is given at most.
  const auto connect_limit = std::chrono::milliseconds(4s);
  auto installed = station.install(pairing_for(cert, hosts, port), false, {connect_limit});
  // The pass starts at index 1 and wraps round: 1, 2, 0. It is set on the object the relay is
  // already using, so it takes effect with the next request.
  installed->preferred_host = 1;

  const auto start = std::chrono::steady_clock::now();
  auto res = http_request(station.relay.port(), verb::get, "/api/v1/tables");
  EXPECT_GE(std::chrono::steady_clock::now() - start, connect_limit);  // host 1 was tried first
  EXPECT_EQ(res.body(), "host0");
  // The host that answered is remembered, although the request did not start with it.
  EXPECT_EQ(installed->preferred_host.load(), 0u);

  // The next request starts at host 0: answered without the wait.
  const auto again = std::chrono::steady_clock::now();
  EXPECT_EQ(http_request(station.relay.port(), verb::get, "/api/v1/tables").body(), "host0");
  EXPECT_LT(std::chrono::steady_clock::now() - again, connect_limit);
}

TEST_F(ThreeAddresses, WithAllAnsweringThePreferredOneServes) {
  MainPcStandIn host0(cert, named("host0"), hosts[0], port);
  MainPcStandIn host1(cert, named("host1"), hosts[1], port);
  MainPcStandIn host2(cert, named("host2"), hosts[2], port);
  auto installed = station.install(pairing_for(cert, hosts, port), false);
  // Index 2 is the last one, so a relay that ignored the preference and began at 0 would be served
  // by host0.
  installed->preferred_host = 2;
  EXPECT_EQ(http_request(station.relay.port(), verb::get, "/health").body(), "host2");
  EXPECT_EQ(host0.requests().size() + host1.requests().size(), 0u);
}

TEST_F(ThreeAddresses, FirstAnswerOfAnyStatusWins) {
  MainPcStandIn host0(cert, [](const ServedRequest&) {
    ServedAnswer a;
    // An error status is still an answer from the main PC, so it is passed on and ends the pass
    // just as a 200 would.
    a.status = 500;
    a.body = R"({"error":{"code":"INTERNAL","message":"boom"}})";
    return a;
  }, hosts[0], port);
  MainPcStandIn host1(cert, named("host1"), hosts[1], port);
  station.install(pairing_for(cert, hosts, port), false);
  auto res = http_request(station.relay.port(), verb::get, "/api/v1/orders");
  EXPECT_EQ(res.result_int(), 500u);
  EXPECT_EQ(res.body(), R"({"error":{"code":"INTERNAL","message":"boom"}})");
  // Counts connections and not requests, so even an attempt to reach the next address would show.
  EXPECT_EQ(host1.connections(), 0);
}

TEST_F(ThreeAddresses, ConnectionClosedWithoutAnswerEndsThePass) {
  MainPcStandIn host0(cert, [](const ServedRequest&) {
    ServedAnswer a;
    // The request has been received when the connection closes, so the main PC may have acted on
    // it. That sets this apart from a refused connection, after which trying the next address does
    // no harm.
    a.close_without_answer = true;
    return a;
  }, hosts[0], port);
  MainPcStandIn host1(cert, named("host1"), hosts[1], port);
  station.install(pairing_for(cert, hosts, port), false);
  auto res = http_request(station.relay.port(), verb::post, "/api/v1/payments", {}, "pay once");
  EXPECT_EQ(res.result_int(), 502u);
  EXPECT_NE(res.body().find("MAIN_PC_UNREACHABLE"), std::string::npos);
  EXPECT_EQ(host1.connections(), 0);
  // Sent once: no second address, no second pass after the rescan.
  EXPECT_EQ(host0.requests().size(), 1u);
}

TEST_F(ThreeAddresses, PinMismatchMovesOnToTheNextAddress) {
  // Listens on the first address with a freshly made certificate, whose fingerprint is not the one
  // in the pairing.
  MainPcStandIn impostor(make_cert(), named("impostor"), hosts[0], port);
  MainPcStandIn host1(cert, named("host1"), hosts[1], port);
  auto installed = station.install(pairing_for(cert, hosts, port), false);
  EXPECT_EQ(http_request(station.relay.port(), verb::get, "/health").body(), "host1");
  // The mismatch ends the attempt before anything is sent, so the device token does not reach a
  // host with the wrong certificate.
  EXPECT_EQ(impostor.requests().size(), 0u);
  EXPECT_EQ(installed->preferred_host.load(), 1u);
}

TEST(ForwardUnreachable, NoHostsAnswersWithNoAddress) {
  const auto cert = make_cert();
  Station station;
  // With no hosts in the list the port is never used.
  station.install(pairing_for(cert, {}, 7443), false);
  auto res = http_request(station.relay.port(), verb::get, "/api/v1/orders");
  EXPECT_EQ(res.result_int(), 502u);
  EXPECT_EQ(res.body(), unreachable("no address"));
}

TEST(ForwardUnreachable, AllAddressesRefusingAnswers502WithTheLastFailure) {
  const auto cert = make_cert();
  Station station;
  const auto port = refused_port();
  station.install(pairing_for(cert, {"127.0.0.5", "127.0.0.6"}, port), false);
  auto res = http_request(station.relay.port(), verb::get, "/api/v1/orders");
  EXPECT_EQ(res.result_int(), 502u);
  EXPECT_NE(res.body().find("Cannot reach the main PC ("), std::string::npos);
  // Both addresses refuse and the message names the second, so it is the failure of the last
  // attempt that is reported.
  EXPECT_NE(res.body().find("127.0.0.6"), std::string::npos) << res.body();
  // That wording is for an empty host list and must not appear when there were addresses to try.
  EXPECT_EQ(res.body().find("no address"), std::string::npos);
}

}  // namespace
