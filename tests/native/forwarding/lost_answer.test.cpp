// What reaches the main PC when a connection breaks: a write whose answer is
// lost is sent once, and a connect that fails leaves nothing behind that
// could hold up the next request.
#include <atomic>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "forwarding/station.h"
#include "support/http_client.h"
#include "support/main_pc_stand_in.h"
#include "support/slow_build.h"

namespace {

using namespace vendaro;
using namespace vendaro::test;
using namespace std::chrono_literals;
using boost::beast::http::verb;

// Reads a request to /cut and closes its connection without an answer;
// answers every other request with its method and target.
ServedAnswer answer_or_cut(const ServedRequest& r) {
  ServedAnswer a;
  a.close_without_answer = r.target.starts_with("/cut");
  a.body = r.method + " " + r.target;
  return a;
}

std::string request_text(const std::string& method, const std::string& target, std::uint16_t relay_port,
                         const std::string& body, bool last) {
  std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(relay_port) + "\r\n";
  if (!body.empty()) text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  if (last) text += "Connection: close\r\n";
  return text + "\r\n" + body;
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

int count_target(const MainPcStandIn& main_pc, const std::string& target) {
  int n = 0;
  for (const auto& r : main_pc.requests()) n += r.target == target ? 1 : 0;
  return n;
}

TEST(LostAnswer, AWriteIsSentOnceAndTheNextGoesThrough) {
  const auto cert = make_cert();
  for (const std::string method : {"POST", "PUT", "PATCH", "DELETE"}) {
    SCOPED_TRACE(method);
    MainPcStandIn main_pc(cert, answer_or_cut);
    Station station;
    station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()), false);
    const auto port = station.relay.port();
    const std::string body = method == "DELETE" ? "" : R"({"kind":"in","amountMinor":50000})";

    // One connection to the relay: the write goes out on the main-PC
    // connection the GET before it left in the pool, which then breaks.
    const std::string answers = raw_exchange(
        port, request_text("GET", "/api/v1/shifts/current", port, "", false) +
                  request_text(method, "/cut/shifts/7/cash", port, body, true));
    EXPECT_NE(answers.find("HTTP/1.1 200"), std::string::npos) << answers;
    EXPECT_NE(answers.find("HTTP/1.1 502"), std::string::npos) << answers;
    EXPECT_NE(answers.find("MAIN_PC_UNREACHABLE"), std::string::npos);
    EXPECT_EQ(count_target(main_pc, "/cut/shifts/7/cash"), 1);

    const auto next = http_request(port, verb::post, "/api/v1/shifts/7/cash", {}, body);
    EXPECT_EQ(next.result_int(), 200u);
    EXPECT_EQ(count_target(main_pc, "/api/v1/shifts/7/cash"), 1);
  }
}

// The answer to a write does not come within the whole-request limit: the
// main PC may have acted on it, so it goes neither to the next address nor
// out again after the rescan.
TEST(LostAnswer, AWriteThatTimedOutIsNotSentToTheNextAddress) {
  const auto cert = make_cert();
  const std::vector<std::string> hosts{"127.0.0.2", "127.0.0.3"};
  const auto port = common_free_port(hosts);
  // Later than the stretched limit in every build.
  MainPcStandIn slow(cert, [](const ServedRequest&) { return ServedAnswer{.delay = stretched(1500ms)}; }, hosts[0],
                     port);
  MainPcStandIn second(cert, answer_or_cut, hosts[1], port);
  Station station;
  station.install(pairing_for(cert, hosts, port), false, {5s, stretched(400ms)});
  const auto res = http_request(station.relay.port(), verb::post, "/api/v1/bills/3/tip", {}, R"({"amountMinor":5000})");
  EXPECT_EQ(res.result_int(), 502u);
  EXPECT_NE(res.body().find("MAIN_PC_UNREACHABLE"), std::string::npos);
  EXPECT_EQ(slow.requests().size(), 1u);
  EXPECT_EQ(second.requests().size(), 0u);
}

// A GET may be sent again: libcurl's own retry on a fresh connection serves it.
TEST(LostAnswer, AReadIsStillRetried) {
  const auto cert = make_cert();
  std::atomic<int> seen{0};
  MainPcStandIn main_pc(cert, [&seen](const ServedRequest& r) {
    ServedAnswer a;
    a.close_without_answer = r.target == "/api/v1/orders" && ++seen == 1;
    a.body = "orders";
    return a;
  });
  Station station;
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()), false);
  const auto port = station.relay.port();
  const std::string answers = raw_exchange(port, request_text("GET", "/api/v1/menu", port, "", false) +
                                                     request_text("GET", "/api/v1/orders", port, "", true));
  EXPECT_EQ(answers.find("HTTP/1.1 502"), std::string::npos) << answers;
  EXPECT_NE(answers.find("orders"), std::string::npos) << answers;
  EXPECT_EQ(count_target(main_pc, "/api/v1/orders"), 2);
}

// A read that got no answer on a fresh connection is not sent again; the
// failure says what is known in the relay's words, not libcurl's.
TEST(LostAnswer, ALostAnswerIsToldInTheRelaysOwnWords) {
  const auto cert = make_cert();
  MainPcStandIn main_pc(cert, answer_or_cut);
  Station station;
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()), false);
  const auto res = http_request(station.relay.port(), verb::get, "/cut/orders");
  EXPECT_EQ(res.result_int(), 502u);
  EXPECT_NE(res.body().find("(the connection closed before the main PC answered)"), std::string::npos) << res.body();
  EXPECT_EQ(count_target(main_pc, "/cut/orders"), 1);
}

// The main PC closes (cleanly) inside the head of its answer: that is no
// answer. A write is not sent again and fails; a read whose pooled
// connection broke goes once more on a fresh one, as for a lost answer.
TEST(LostAnswer, AnAnswerCutInsideItsHeadIsNoAnswer) {
  const auto cert = make_cert();
  for (const std::string cut : {"HTTP/1.1 200 OK\r\n", "HTTP/1.1 200 OK\r\nContent-Ty"}) {
    for (const std::string method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
      for (const bool pooled : {true, false}) {
        SCOPED_TRACE(method + (pooled ? " pooled, " : " fresh, ") + std::to_string(cut.size()));
        std::atomic<int> cuts{0};
        const std::vector<std::string> hosts{"127.0.0.2", "127.0.0.3"};
        const auto main_pc_port = common_free_port(hosts);
        MainPcStandIn main_pc(
            cert,
            [&cuts, cut](const ServedRequest& r) {
              ServedAnswer a;
              if (r.target.starts_with("/cut") && ++cuts == 1) a.raw = cut;
              a.body = "whole " + r.method + " " + r.target;
              return a;
            },
            hosts[0], main_pc_port);
        // A second address of the main PC, never to be tried after an answer began.
        MainPcStandIn second(cert, answer_or_cut, hosts[1], main_pc_port);
        Station station;
        station.install(pairing_for(cert, hosts, main_pc_port), false);
        const auto port = station.relay.port();
        const std::string body = method == "POST" || method == "PUT" ? R"({"amountMinor":50000})" : "";
        const std::string answers =
            raw_exchange(port, (pooled ? request_text("GET", "/api/v1/menu", port, "", false) : "") +
                                   request_text(method, "/cut/orders/7", port, body, true));
        const bool retried = method == "GET" && pooled;
        EXPECT_EQ(count_of(answers, "HTTP/1.1 200"), (pooled ? 1 : 0) + (retried ? 1 : 0)) << answers;
        EXPECT_EQ(count_of(answers, "whole GET /cut"), retried ? 1 : 0) << answers;
        EXPECT_EQ(count_of(answers, "HTTP/1.1 502"), retried ? 0 : 1) << answers;
        EXPECT_EQ(count_of(answers, "MAIN_PC_UNREACHABLE"), retried ? 0 : 1) << answers;
        EXPECT_EQ(count_target(main_pc, "/cut/orders/7"), retried ? 2 : 1);
        EXPECT_TRUE(second.requests().empty());
      }
    }
  }
}

// The first address never answers the TCP connect; the second one is live.
// Each round, libcurl gives up the first connect (closing its socket without
// a word) and the second address's socket is likely to get the same number.
TEST(ConnectFailure, TheNextAddressAnswersWithinTheConnectLimitEveryTime) {
  const auto cert = make_cert();
  const std::vector<std::string> hosts{"127.0.0.2", "127.0.0.3"};
  const auto port = common_free_port(hosts);
  UnansweredListener silent(hosts[0], port);
  MainPcStandIn live(cert, answer_or_cut, hosts[1], port);
  const auto connect_limit = stretched(300ms);
  Station station;
  auto installed = station.install(pairing_for(cert, hosts, port), false, {connect_limit});
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    installed->preferred_host = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto res = http_request(station.relay.port(), verb::get, "/api/v1/tables");
    EXPECT_EQ(res.result_int(), 200u) << res.body();
    EXPECT_LT(std::chrono::steady_clock::now() - start, connect_limit + stretched(1s));
  }
}

}  // namespace
