// The HTTPS client for the main PC against real TLS servers on loopback.
#include <gtest/gtest.h>

#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>

#include "pairing/main_pc_client.h"
#include "pairing/tls_trust.h"
#include "support/run_async.h"
#include "support/slow_build.h"
#include "support/test_certs.h"
#include "support/tls_server.h"

namespace vendaro::pairing {
namespace {

using namespace std::chrono_literals;
using test::ServedAnswer;
using test::ServedRequest;
using test::TlsTestServer;

// A connect limit that a loaded machine's loopback handshake stays within.
constexpr auto LOADED_CONNECT = std::chrono::milliseconds(20s);

// Holds the build's variant to its client alternative: if the build returned its other
// alternative, std::get throws and the test fails here instead of going on without a client.
std::shared_ptr<MainPcClient> client_for(const std::string& fingerprint, MainPcClientLimits limits = {}) {
  auto built = build_main_pc_client(fingerprint, limits);
  return std::get<std::shared_ptr<MainPcClient>>(built);
}

// Turns the client's awaitable into a plain call that returns the result, so tests can send one
// request after the other and check the server in between.
MainPcResult send(const std::shared_ptr<MainPcClient>& client, MainPcRequest request) {
  return test::run_async(client->send(std::move(request)));
}

std::string url(std::uint16_t port, const std::string& target = "/health") {
  return "https://127.0.0.1:" + std::to_string(port) + target;
}

// A failed send is recorded as a non-fatal test failure and an empty answer is returned, so the
// caller's own checks still run and report too. An answer whose body broke off still counts as an
// answer here.
MainPcAnswer answer_of(const MainPcResult& result) {
  if (const auto* failure = std::get_if<SendFailure>(&result)) ADD_FAILURE() << "failed: " << failure->text;
  const auto* answer = std::get_if<MainPcAnswer>(&result);
  return answer ? *answer : MainPcAnswer{};
}

// An answer where a failure was expected becomes a failure of kind other with the status in its
// text, so a check that prints the text shows, for example, "(answered 200)".
SendFailure failure_of(const MainPcResult& result) {
  if (const auto* failure = std::get_if<SendFailure>(&result)) return *failure;
  return {SendFailure::Kind::other, "(answered " + std::to_string(std::get<MainPcAnswer>(result).status) + ")"};
}

TEST(MainPcClient, SendsTheRequestAsGivenAndReadsTheWholeAnswer) {
  const auto cert = test::make_cert();
  // The body repeats the target, so the test sees that the query string arrived too, and
  // Set-Cookie comes twice to show that equal names are not merged.
  TlsTestServer server(cert, [](const ServedRequest& r) {
    return ServedAnswer{201, {{"X-Answer", "yes"}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}}, "body of " + r.target};
  });
  // Other tests pass the fingerprint as the certificate helper wrote it; here it is in upper case,
  // and the pin has to match either way.
  auto client = client_for(test::upper_case(cert.fingerprint));
  MainPcRequest request;
  request.method = "PATCH";
  request.url = url(server.port(), "/api/v1/orders?status=open");
  // Two entries of one name must arrive as two header lines, and an empty value must still be
  // sent. libcurl takes a bare "Name:" in its header list as an order to leave that header out, so
  // the empty one needs a form of its own.
  request.headers = {{"Authorization", "Bearer s"}, {"X-Multi", "1"}, {"X-Multi", "2"}, {"X-Device-Token", ""}};
  request.body = std::make_shared<const std::string>("{\"a\":1}");
  const auto answer = answer_of(send(client, request));
  EXPECT_EQ(answer.status, 201u);
  EXPECT_EQ(answer.body, "body of /api/v1/orders?status=open");
  EXPECT_TRUE(answer.body_complete);
  int cookies = 0;
  for (const auto& [name, value] : answer.headers) cookies += name == "Set-Cookie" ? 1 : 0;
  EXPECT_EQ(cookies, 2);

  const auto seen = server.requests().at(0);
  EXPECT_EQ(seen.method, "PATCH");
  EXPECT_EQ(seen.body, "{\"a\":1}");
  EXPECT_EQ(seen.header("authorization"), "Bearer s");
  EXPECT_EQ(seen.header_count("x-multi"), 2);
  EXPECT_EQ(seen.header_count("x-device-token"), 1);
  // The request named no Accept, so the default one is sent. The zero counts that follow cover
  // headers libcurl may add by itself, such as a form Content-Type for a body or Expect for a
  // large one: the main PC must not see what the caller did not give.
  EXPECT_EQ(seen.header("accept"), "*/*");
  EXPECT_EQ(seen.header_count("content-type"), 0);
  EXPECT_EQ(seen.header_count("expect"), 0);
  EXPECT_EQ(seen.header_count("accept-encoding"), 0);
  EXPECT_EQ(seen.header_count("user-agent"), 0);
}

// The sends run one after the other through one client, so the second and third find the first
// one's connection free. That is why three requests may count just one connection.
TEST(MainPcClient, GetWithoutBodyKeepsAnOwnAcceptAndReusesTheConnection) {
  const auto cert = test::make_cert();
  TlsTestServer server(cert);
  auto client = client_for(cert.fingerprint);
  for (int i = 0; i < 3; ++i) {
    MainPcRequest request{.method = "GET", .url = url(server.port()), .headers = {{"Accept", "application/json"}}};
    EXPECT_EQ(answer_of(send(client, request)).status, 200u);
  }
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].header("accept"), "application/json");
  EXPECT_EQ(requests[0].header_count("content-length"), 0);
  EXPECT_EQ(server.connections(), 1);
}

// Transfers reuse the client's handles: nothing of one request (method,
// body, headers) may reach the next.
TEST(MainPcClient, EachRequestCarriesOnlyItsOwnMethodBodyAndHeaders) {
  const auto cert = test::make_cert();
  TlsTestServer server(cert, [](const ServedRequest& r) { return ServedAnswer{200, {}, r.method}; });
  auto client = client_for(cert.fingerprint);
  // A TLS record carries at most 16384 bytes, so this body needs at least 19 of them and cannot
  // leave in a single write. It is shared by several cases, not copied for each.
  const auto big = std::make_shared<const std::string>(300000, 'x');
  struct Case {
    std::string method;
    std::shared_ptr<const std::string> body;
    HeaderList headers;
  };
  // The order matters: requests with and without a body alternate, and a HEAD is followed once by
  // a request with a body and once by a GET, whose answer would lose its body if the HEAD setting
  // stayed on the handle.
  const std::vector<Case> cases = {
      {"POST", std::make_shared<const std::string>("{\"a\":1}"), {{"Content-Type", "application/json"}, {"X-Once", "1"}}},
      {"GET", nullptr, {}},
      {"PUT", big, {}},
      {"DELETE", nullptr, {}},
      {"POST", big, {{"X-Other", "2"}}},
      {"GET", nullptr, {}},
      {"HEAD", nullptr, {}},
      {"PATCH", big, {}},
      {"HEAD", nullptr, {}},
      {"GET", nullptr, {}},
  };
  for (const auto& c : cases) {
    MainPcRequest request{.method = c.method, .url = url(server.port()), .headers = c.headers, .body = c.body};
    // The server answers with the method's name, so the body proves which method it saw. An answer
    // to HEAD has no body, hence the empty string.
    EXPECT_EQ(answer_of(send(client, request)).body, c.method == "HEAD" ? "" : c.method);
  }
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), cases.size());
  // Each send ended before the next began, so request i at the server belongs to case i. The
  // checks for i == 0 and i == 4 point at the rows that carry headers, and must move along when
  // rows are added or reordered.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].method, cases[i].method);
    EXPECT_EQ(seen[i].body, cases[i].body ? *cases[i].body : "");
    EXPECT_EQ(seen[i].header_count("content-length"), cases[i].body ? 1 : 0);
    EXPECT_EQ(seen[i].header_count("content-type"), i == 0 ? 1 : 0);
    EXPECT_EQ(seen[i].header_count("x-once"), i == 0 ? 1 : 0);
    EXPECT_EQ(seen[i].header_count("x-other"), i == 4 ? 1 : 0);
    EXPECT_EQ(seen[i].header_count("expect"), 0);
  }
  // All ten requests share one connection. An answer to HEAD read wrongly, or a body not sent to
  // its end, would leave the connection unusable and raise this count.
  EXPECT_EQ(server.connections(), 1);
}

TEST(MainPcClient, AnIdlePoolIsClosed) {
  const auto cert = test::make_cert();
  TlsTestServer server(cert);
  // The limits are, in order, for the connect, for the whole request and for idle connections. An
  // idle limit of 1 s lets the wait below see the pool close well within its 5 s.
  auto client = client_for(cert.fingerprint, {5s, 90s, 1s});
  EXPECT_EQ(answer_of(send(client, {.url = url(server.port())})).status, 200u);
  EXPECT_EQ(server.open_connections(), 1);
  // Polling ends as soon as the connection is closed. The deadline just keeps a pool that stays
  // open from hanging the test, and the check after the loop then reports it.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (server.open_connections() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(server.open_connections(), 0);
  EXPECT_EQ(answer_of(send(client, {.url = url(server.port())})).status, 200u);
  // connections() counts those opened so far, open_connections() those open now: one from before
  // the idle close and one made afterwards give 2.
  EXPECT_EQ(server.connections(), 2);
}

// Only data the main PC leaves unacknowledged fails a connection early; a
// live main PC that takes longer than that to answer is waited for.
TEST(MainPcClient, ASlowAnswerIsNotCutByTheUnacknowledgedDataLimit) {
  const auto cert = test::make_cert();
  TlsTestServer server(cert, [](const ServedRequest&) {
    // The answer starts half a second after the limit would have struck. The server's kernel
    // acknowledges the request's bytes meanwhile, so nothing is left unacknowledged while the
    // handler waits.
    return ServedAnswer{.body = "late", .delay = MAIN_PC_UNACKNOWLEDGED_LIMIT + 500ms};
  });
  const auto answer = answer_of(send(client_for(cert.fingerprint), {.url = url(server.port())}));
  EXPECT_EQ(answer.body, "late");
}

// The Location is relative and has to be resolved against the address of the request. The caller
// gets the last answer, not the 302 with its body "moved".
TEST(MainPcClient, FollowsRedirects) {
  const auto cert = test::make_cert();
  TlsTestServer server(cert, [](const ServedRequest& r) {
    if (r.target == "/old") return ServedAnswer{302, {{"Location", "/new"}}, "moved"};
    return ServedAnswer{200, {}, "at " + r.target};
  });
  const auto answer = answer_of(send(client_for(cert.fingerprint), {.url = url(server.port(), "/old")}));
  EXPECT_EQ(answer.status, 200u);
  EXPECT_EQ(answer.body, "at /new");
}

// A 303 is fetched with GET and no body (a HEAD stays HEAD), a POST
// answered 301 or 302 becomes a GET as browsers do; otherwise a redirected
// request keeps its method and body.
TEST(MainPcClient, ARedirectKeepsOrChangesTheMethodByItsStatus) {
  const auto cert = test::make_cert();
  TlsTestServer server(cert, [](const ServedRequest& r) {
    // "/old/" is five characters long, so for "/old/303" the rest is "303" and the server answers
    // with status 303.
    if (r.target.starts_with("/old/"))
      return ServedAnswer{static_cast<unsigned>(std::stoi(r.target.substr(5))), {{"Location", "/new"}}, ""};
    return ServedAnswer{200, {}, r.method + " " + r.body};
  });
  auto client = client_for(cert.fingerprint);
  const auto body = std::make_shared<const std::string>("{\"amountMinor\":500}");
  struct Case {
    unsigned status;
    std::string method, then;
  };
  const std::vector<Case> cases = {
      {303, "PUT", "GET"},     {303, "POST", "GET"},      {303, "DELETE", "GET"}, {303, "HEAD", "HEAD"},
      {307, "PUT", "PUT"},     {307, "POST", "POST"},     {308, "PATCH", "PATCH"}, {308, "DELETE", "DELETE"},
      {301, "POST", "GET"},    {302, "POST", "GET"},      {302, "PUT", "PUT"},     {301, "PATCH", "PATCH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + std::to_string(c.status));
    // The server keeps the requests of the earlier cases, so each case counts from here: one
    // request to the old address and one to the new make before + 2.
    const auto before = server.requests().size();
    const auto answer = answer_of(send(
        client, {.method = c.method,
                 .url = url(server.port(), "/old/" + std::to_string(c.status)),
                 .body = c.method == "HEAD" ? nullptr : body}));
    EXPECT_EQ(answer.status, 200u);
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), before + 2);
    EXPECT_EQ(seen.back().target, "/new");
    EXPECT_EQ(seen.back().method, c.then);
    // The body is expected again just where the method was kept and can carry one: a PUT answered
    // 307 repeats it, a PUT answered 303 turns into a GET without it, and a HEAD had none to begin
    // with.
    EXPECT_EQ(seen.back().body, c.then == c.method && c.method != "HEAD" ? *body : "");
    EXPECT_EQ(seen.back().header_count("content-length"), seen.back().body.empty() ? 0 : 1);
  }
}

// At most 10 redirections in a row; credentials stay with the address they
// were sent to.
TEST(MainPcClient, RedirectsEndAfterTenAndLeaveCredentialsBehind) {
  const auto cert = test::make_cert();
  // Both servers use the same host and certificate, so the pin accepts either and the port alone
  // makes the second one another address. It is created first because the redirect needs its port.
  TlsTestServer other(cert);
  const std::string elsewhere = url(other.port(), "/there");
  TlsTestServer server(cert, [elsewhere](const ServedRequest& r) {
    if (r.target == "/loop") return ServedAnswer{302, {{"Location", "/loop"}}, ""};
    return ServedAnswer{307, {{"Location", elsewhere}}, ""};
  });
  auto client = client_for(cert.fingerprint);
  const auto failure = failure_of(send(client, {.url = url(server.port(), "/loop")}));
  EXPECT_EQ(failure.kind, SendFailure::Kind::other) << failure.text;
  // The first request and ten followed redirects make 11. The eleventh 302 is not followed and
  // becomes the failure checked above.
  EXPECT_EQ(server.requests().size(), 11u);

  const HeaderList headers = {{"Authorization", "Bearer s"}, {"Cookie", "a=1"}, {"X-Device-Token", "t"}};
  EXPECT_EQ(answer_of(send(client, {.url = url(server.port(), "/away"), .headers = headers})).status, 200u);
  ASSERT_EQ(other.requests().size(), 1u);
  const auto seen = other.requests().at(0);
  EXPECT_EQ(seen.header_count("authorization"), 0);
  EXPECT_EQ(seen.header_count("cookie"), 0);
  EXPECT_EQ(seen.header("x-device-token"), "t");
  // The first server did receive the credentials, so their absence at the second comes from the
  // redirect and not from a request that lacked them.
  EXPECT_EQ(server.requests().back().header("authorization"), "Bearer s");
}

// The client is pinned to a second, freshly made certificate. The mismatch has to stop the
// handshake before the request leaves, which the empty request list confirms.
TEST(MainPcClient, AnotherCertificateIsAConnectFailureWithTheMismatchText) {
  const auto cert = test::make_cert();
  TlsTestServer server(cert);
  const auto failure = failure_of(send(client_for(test::make_cert().fingerprint), {.url = url(server.port())}));
  EXPECT_EQ(failure.kind, SendFailure::Kind::connect);
  EXPECT_NE(failure.text.find(CERTIFICATE_CHANGED), std::string::npos) << failure.text;
  EXPECT_TRUE(server.requests().empty());
}

// Besides the kind, each block checks may_have_arrived, which tells a caller whether the main PC
// could have acted on the request. It is true for the late answer and for the connection closed
// without one, and false where the request had not left yet.
TEST(MainPcClient, FailureKinds) {
  const auto cert = test::make_cert();
  // Where a limit is not the point, it is long enough for a loaded machine.
  auto client = client_for(cert.fingerprint, {LOADED_CONNECT, 90s, 90s});
  {
    const auto failure = failure_of(send(client, {.url = url(test::refused_port())}));
    EXPECT_EQ(failure.kind, SendFailure::Kind::connect) << failure.text;
    EXPECT_FALSE(failure.may_have_arrived);
  }
  {
    // The connect to this listener does not complete, so the 300 ms limit ends it. That is a
    // timeout, unlike the refused port above, which fails as a connect.
    test::FullBacklogListener full;
    const auto failure = failure_of(send(client_for(cert.fingerprint, {300ms, 90s, 90s}), {.url = url(full.port())}));
    EXPECT_EQ(failure.kind, SendFailure::Kind::timeout) << failure.text;
    EXPECT_FALSE(failure.may_have_arrived);
  }
  {
    // TLS never answers: the connect limit covers the handshake, well
    // before the whole request's limit.
    test::SilentServer silent;
    const auto whole_request = 20s;
    const auto started = std::chrono::steady_clock::now();
    const auto failure =
        failure_of(send(client_for(cert.fingerprint, {300ms, whole_request, 90s}), {.url = url(silent.port())}));
    EXPECT_EQ(failure.kind, SendFailure::Kind::timeout) << failure.text;
    // With 20 s for the whole request, an end within 10 s can only come from the 300 ms connect
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, whole_request / 2);
    EXPECT_FALSE(failure.may_have_arrived);
  }
  {
    // The request is sent (under a loaded connect) and its answer is late.
    const auto whole_request = test::stretched(std::chrono::milliseconds(3s));
    // The answer is due 2 s after the request's own limit, so the limit strikes while the server
    // already has the request. The handler refers to whole_request, which is declared before the
    // server and therefore outlives it.
    TlsTestServer slow(cert, [&](const ServedRequest&) { return ServedAnswer{.delay = whole_request + 2s}; });
    const auto failure =
        failure_of(send(client_for(cert.fingerprint, {whole_request, whole_request, 90s}), {.url = url(slow.port())}));
    EXPECT_EQ(failure.kind, SendFailure::Kind::timeout) << failure.text;
    EXPECT_TRUE(failure.may_have_arrived) << failure.text;
  }
  {
    TlsTestServer closing(cert, [](const ServedRequest&) { return ServedAnswer{.close_without_answer = true}; });
    const auto failure = failure_of(send(client, {.url = url(closing.port())}));
    EXPECT_EQ(failure.kind, SendFailure::Kind::other) << failure.text;
    EXPECT_TRUE(failure.may_have_arrived);
  }
  {
    // The space makes the host invalid, so the request fails on its address before a connection is
    // tried.
    const auto failure = failure_of(send(client, {.url = "https://bad host:1/"}));
    EXPECT_EQ(failure.kind, SendFailure::Kind::other) << failure.text;
    EXPECT_FALSE(failure.may_have_arrived);
  }
  {
    TlsTestServer server(cert);
    // The line break in the value would end the header and start a second line "b". The client has
    // to refuse it before sending, so the server sees no request.
    const auto failure =
        failure_of(send(client, {.url = url(server.port()), .headers = {{"X-Device-Token", "a\r\nb"}}}));
    EXPECT_EQ(failure.kind, SendFailure::Kind::other) << failure.text;
    EXPECT_FALSE(failure.may_have_arrived);
    EXPECT_TRUE(server.requests().empty());
  }
}

TEST(MainPcClient, AnAnswerWhoseBodyBreaksKeepsItsStatus) {
  const auto cert = test::make_cert();
  TlsTestServer server(cert, [](const ServedRequest&) {
    // The status line has arrived by the time the body breaks off, so the result is an answer and
    // not a failure. Its body is emptied instead of handing out the part received, and
    // body_complete tells this from a truly empty one.
    return ServedAnswer{.status = 401, .body = std::string(1000, 'x'), .cut_body = true};
  });
  const auto answer = answer_of(send(client_for(cert.fingerprint), {.url = url(server.port())}));
  EXPECT_EQ(answer.status, 401u);
  EXPECT_FALSE(answer.body_complete);
  EXPECT_TRUE(answer.body.empty());
}

// Sends `count` requests at once from one io_context thread; the number
// answered.
int send_burst(const std::shared_ptr<MainPcClient>& client, std::uint16_t port, int count) {
  // The context and the counter are locals that the coroutines hold by reference. This works
  // because run() returns when no coroutine is left, and the counter needs no lock because one
  // thread runs them.
  boost::asio::io_context io;
  int answered = 0;
  for (int i = 0; i < count; ++i) {
    boost::asio::co_spawn(
        io,
        [&]() -> boost::asio::awaitable<void> {
          auto result = co_await client->send({.url = url(port)});
          if (std::holds_alternative<MainPcAnswer>(result)) ++answered;
        },
        boost::asio::detached);
  }
  io.run();
  return answered;
}

TEST(MainPcClient, SendsDoNotHoldTheCallersThread) {
  // Many slow requests at once on one io_context thread finish in a few
  // times the time of one alone; one after the other they would take twenty.
  const auto cert = test::make_cert();
  TlsTestServer server(cert, [](const ServedRequest&) { return ServedAnswer{.delay = 1s}; });
  auto client = client_for(cert.fingerprint, {LOADED_CONNECT, 90s, 90s});
  // A single request is timed first, handshake included, to measure the speed of this machine.
  const auto alone_started = std::chrono::steady_clock::now();
  ASSERT_EQ(send_burst(client, server.port(), 1), 1);
  const auto alone = std::chrono::steady_clock::now() - alone_started;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(send_burst(client, server.port(), 20), 20);
  // If one request takes about 1 s, the bound is 3 * 1 + 3 = 6 s, while twenty in a row would need
  // about 20 s.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3 * alone + 3s);
}

// A burst of callers leaves its connections pooled for the next burst
// (libcurl's default pool shrinks as the transfers finish, and every
// following burst paid for new handshakes).
TEST(MainPcClient, ABurstKeepsItsConnectionsForTheNext) {
  const auto cert = test::make_cert();
  // The delay keeps the first requests busy while later ones start, so these need connections of
  // their own instead of reusing one just freed.
  TlsTestServer server(cert, [](const ServedRequest&) { return ServedAnswer{.delay = 50ms}; });
  auto client = client_for(cert.fingerprint);
  ASSERT_EQ(send_burst(client, server.port(), 24), 24);
  const int first = server.connections();
  // Half of the 24 is enough, as some requests may still take over a connection that an earlier
  // one has finished with.
  EXPECT_GE(first, 12);  // they ran side by side
  ASSERT_EQ(send_burst(client, server.port(), 24), 24);
  EXPECT_EQ(server.connections(), first);
}

// Waits `limit` for the answer, then leaves; true when it left.
bool abandon_after(const std::shared_ptr<MainPcClient>& client, const std::string& target,
                   std::chrono::milliseconds limit) {
  // `target` is a whole URL here, unlike in url(). The || operator cancels the slower side and
  // waits for it to end, so the time until run() returns includes the client's handling of the
  // cancel. The timer yields no value and shows up as std::monostate, which is how a wait that ran
  // out is told from an answer.
  boost::asio::io_context io;
  bool left = false;
  boost::asio::co_spawn(
      io,
      [&]() -> boost::asio::awaitable<void> {
        using namespace boost::asio::experimental::awaitable_operators;
        boost::asio::steady_timer timer(io, limit);
        auto first = co_await (client->send({.url = target}) || timer.async_wait(boost::asio::use_awaitable));
        left = std::holds_alternative<std::monostate>(first);
      },
      boost::asio::detached);
  io.run();
  return left;
}

TEST(MainPcClient, AnAbandonedRequestEndsAtOnceAndTheClientGoesOn) {
  const auto cert = test::make_cert();
  TlsTestServer server(cert, [](const ServedRequest& r) {
    return ServedAnswer{.body = r.target, .delay = r.target == "/slow" ? 4s : 0ms};
  });
  auto client = client_for(cert.fingerprint);
  const auto started = std::chrono::steady_clock::now();
  // The caller leaves after 200 ms while the answer takes 4 s, so a cancel that waited for the
  // answer would break the 2 s bound below.
  EXPECT_TRUE(abandon_after(client, url(server.port(), "/slow"), 200ms));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);  // not held to the answer
  EXPECT_EQ(answer_of(send(client, {.url = url(server.port(), "/fast")})).body, "/fast");
}

// libcurl closes a connect it gives up (time-out or cancel) without its close
// callback, and the kernel gives the number to the next socket at once. Each
// time, the next request on a fresh connection must be answered as if nothing
// had happened.
TEST(MainPcClient, AConnectGivenUpLeavesNothingBehindForTheNextRequest) {
  const auto cert = test::make_cert();
  // "Connection: close" keeps these connections out of the pool, so each round opens a new socket,
  // which can get the number of the connect just given up.
  TlsTestServer server(cert, [](const ServedRequest&) { return ServedAnswer{200, {{"Connection", "close"}}, "ok"}; });
  test::FullBacklogListener full;
  // The connect limit both gives up on the full listener and bounds the
  // handshake of the next request, which a loaded machine may take long for.
  const auto connect_limit = test::stretched(std::chrono::milliseconds(1s));
  const auto whole_request = 30s;
  auto client = client_for(cert.fingerprint, {connect_limit, whole_request, 90s});
  // Both ways of giving up run on the same client, 20 rounds each, so anything left over from one
  // round can still disturb the next.
  for (const bool cancelled : {false, true}) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE((cancelled ? "cancelled, round " : "timed out, round ") + std::to_string(round));
      if (cancelled)
        EXPECT_TRUE(abandon_after(client, url(full.port()), 100ms));
      else
        EXPECT_EQ(failure_of(send(client, {.url = url(full.port())})).kind, SendFailure::Kind::timeout);
      const auto started = std::chrono::steady_clock::now();
      EXPECT_EQ(answer_of(send(client, {.url = url(server.port())})).body, "ok");
      // A request stuck on leftovers would last until its 30 s limit; half of that separates it
      // from a handshake that is merely slow.
      EXPECT_LT(std::chrono::steady_clock::now() - started, whole_request / 2);
    }
  }
}

// Callers on a worker's context share its lane (one at a time) and the
// client's own lanes; the client may outlive that context, as the relay's
// shared state does when its workers stop.
TEST(MainPcClient, CallersOnAWorkerContextAreAnsweredAndTheClientOutlivesIt) {
  const auto cert = test::make_cert();
  TlsTestServer server(cert, [](const ServedRequest& r) {
    return ServedAnswer{.body = r.target, .delay = r.target == "/slow" ? 1500ms : 20ms};
  });
  std::shared_ptr<MainPcClient> client;
  {
    // The context lives in this inner block and the client outside it, so the block's end destroys
    // the context while the client still exists.
    boost::asio::io_context worker(1);
    client = std::get<std::shared_ptr<MainPcClient>>(build_main_pc_client(cert.fingerprint, {}, {&worker}));
    int answered = 0, finished = 0;
    bool abandoned = false;
    // The target is taken by value because the coroutine is suspended while it waits and compares
    // the body with it afterwards.
    auto one = [&](std::string target) -> boost::asio::awaitable<void> {
      auto result = co_await client->send({.url = url(server.port(), target)});
      if (answer_of(result).body == target) ++answered;
    };
    // finished counts ended work apart from answered requests, so a request that fails still lets
    // the loop below come to its end.
    auto counted = [&](boost::asio::awaitable<void> work) -> boost::asio::awaitable<void> {
      co_await std::move(work);
      ++finished;
    };
    auto in_turn = [&]() -> boost::asio::awaitable<void> {
      for (int i = 0; i < 3; ++i) co_await one("/one-after-another/" + std::to_string(i));
      using namespace boost::asio::experimental::awaitable_operators;
      // The slow answer takes 1500 ms and the timer 200 ms, so the timer wins. The request after
      // it shows that the cancelled one has freed the worker's lane.
      boost::asio::steady_timer timer(worker, 200ms);
      auto first = co_await (client->send({.url = url(server.port(), "/slow")}) ||
                             timer.async_wait(boost::asio::use_awaitable));
      abandoned = std::holds_alternative<std::monostate>(first);
      co_await one("/after-the-abandoned");
    };
    // This coroutine and the eight started next are the nine that the loop waits for.
    boost::asio::co_spawn(worker, counted(in_turn()), boost::asio::detached);
    for (int i = 0; i < 8; ++i)
      boost::asio::co_spawn(worker, counted(one("/side-by-side/" + std::to_string(i))), boost::asio::detached);
    // The pool's idle wait would keep run() going.
    while (finished < 9) worker.run_one();
    // Three in turn, one after the abandoned request and eight side by side make 12; the abandoned
    // one is not counted.
    EXPECT_EQ(answered, 12);
    EXPECT_TRUE(abandoned);
    // Waits still armed on the worker's context (the idle pool's) go with it.
    boost::asio::co_spawn(worker, one("/left-pending"), boost::asio::detached);
    // poll() runs what is ready without waiting, so this request gets started but is not waited
    // for, and the context may be destroyed with it still under way.
    worker.poll();
  }
  // The worker's context is gone by now, so this answer has to come through the client's own
  // lanes.
  EXPECT_EQ(answer_of(send(client, {.url = url(server.port(), "/later")})).body, "/later");
  client.reset();
}

TEST(MainPcClient, ProxiesFromTheEnvironmentTunnelAndThePinStillHolds) {
  const auto cert = test::make_cert();
  TlsTestServer server(cert);
  test::ConnectProxy proxy;
  ::setenv("HTTPS_PROXY", ("http://127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
  ::unsetenv("https_proxy");
  ::unsetenv("NO_PROXY");
  ::unsetenv("no_proxy");
  // The proxy settings are taken when a client is built: these two are built with just HTTPS_PROXY
  // set, the third with NO_PROXY as well, and both variables are gone again before the first send.
  auto client = client_for(cert.fingerprint);
  auto wrong = client_for(test::make_cert().fingerprint);
  ::setenv("NO_PROXY", "127.0.0.1", 1);
  auto direct = client_for(cert.fingerprint);
  ::unsetenv("HTTPS_PROXY");
  ::unsetenv("NO_PROXY");

  const std::string target = "127.0.0.1:" + std::to_string(server.port());
  EXPECT_EQ(answer_of(send(client, {.url = url(server.port())})).status, 200u);
  ASSERT_EQ(proxy.targets().size(), 1u);
  // The proxy is asked for host and port alone. TLS runs through the tunnel to the main PC itself,
  // so the pin is still compared with the main PC's certificate.
  EXPECT_EQ(proxy.targets()[0], target);
  const auto refused = failure_of(send(wrong, {.url = url(server.port())}));
  EXPECT_NE(refused.text.find(CERTIFICATE_CHANGED), std::string::npos) << refused.text;
  // The wrongly pinned client got its tunnel too, which makes the second target: the mismatch
  // shows up inside the tunnel, not at the proxy.
  EXPECT_EQ(proxy.targets().size(), 2u);
  EXPECT_EQ(answer_of(send(direct, {.url = url(server.port())})).status, 200u);
  EXPECT_EQ(proxy.targets().size(), 2u) << "NO_PROXY names the main PC";
}

}  // namespace
}  // namespace vendaro::pairing
