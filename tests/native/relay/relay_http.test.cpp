// The relay's HTTP behaviour against a real relay on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <string>
#include <atomic>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <gtest/gtest.h>

#include "printing/find_print_helper.h"
#include "support/descriptor_limit.h"
#include "support/eventually.h"
#include "support/http_client.h"
#include "support/relay_fixture.h"
#include "station/station_thread.h"
#include "support/temp_dir.h"

namespace {

namespace asio = boost::asio;
using boost::beast::http::verb;
using vendaro::test::eventually;
using vendaro::test::http_request;
using vendaro::test::RunningRelay;
using vendaro::test::TempDir;

// What a forwarded request gets while there is no pairing. Tests use it to tell a forwarded
// request from one the relay answered by a route of its own.
constexpr const char* kNotPaired =
    R"({"error":{"code":"KESTA_NOT_PAIRED","message":"This PC is not paired with the main PC yet."}})";

// Gives each test a relay of its own on a fresh directory. The order of the members matters: relay
// is built from dir.path(), and it is destroyed before dir.
class RelayHttp : public ::testing::Test {
 protected:
  TempDir dir;
  RunningRelay relay{dir.path()};
  std::uint16_t port() const { return relay.port(); }

  // A raw connection that has sent `copies` status requests in one write.
  asio::ip::tcp::socket send_status_requests(asio::io_context& io, int copies) {
    // The socket is tied to the caller's io_context, which has to outlive it.
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), port()});
    const std::string one = "GET /kesta/status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port()) + "\r\n\r\n";
    std::string all;
    for (int i = 0; i < copies; ++i) all += one;
    asio::write(socket, asio::buffer(all));
    return socket;
  }
};

TEST_F(RelayHttp, StatusOfAnUnpairedStation) {
  auto res = http_request(port(), verb::get, "/kesta/status");
  EXPECT_EQ(res.result_int(), 200u);
  EXPECT_EQ(res.body(), R"({"paired":false})");
  EXPECT_EQ(res[boost::beast::http::field::content_type], "application/json");
}

TEST_F(RelayHttp, ForgetRemovesThePairingFileWithAnyBody) {
  // The relay is already running unpaired when this file appears, so forget has to delete what is
  // on disk whatever it holds in memory.
  std::ofstream(dir.path() / "pairing.json") << "{}";
  auto res = http_request(port(), verb::post, "/kesta/forget", {{"Content-Type", "text/plain"}}, "anything");
  EXPECT_EQ(res.result_int(), 200u);
  EXPECT_EQ(res.body(), R"({"paired":false})");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "pairing.json"));
  // Forgetting again, now with no file to remove, gives the same answer.
  EXPECT_EQ(http_request(port(), verb::post, "/kesta/forget").body(), R"({"paired":false})");
  EXPECT_EQ(http_request(port(), verb::get, "/kesta/status").body(), R"({"paired":false})");
}

TEST_F(RelayHttp, PreflightIsAnsweredForEveryPathWithoutReachingARoute) {
  // A mix of listed and forwarded paths. Forwarded, "/" would end in 503 here, so a 200 with an
  // empty body shows that the preflight was answered first.
  for (const char* path : {"/kesta/status", "/api/v1/events", "/api/v1/orders", "/", "/kesta/forget"}) {
    auto res = http_request(port(), verb::options, path,
                            {{"Origin", "app://main"}, {"Access-Control-Request-Method", "POST"},
                             {"Access-Control-Request-Private-Network", "true"}});
    EXPECT_EQ(res.result_int(), 200u) << path;
    EXPECT_EQ(res.body(), "") << path;
    EXPECT_EQ(res["access-control-allow-origin"], "app://main");
    EXPECT_EQ(res["access-control-allow-methods"], "GET,POST,PUT,PATCH,DELETE");
    EXPECT_EQ(res["access-control-allow-headers"], "content-type,authorization");
    EXPECT_EQ(res["access-control-max-age"], "600");
    EXPECT_EQ(res["vary"], "origin, access-control-request-method, access-control-request-headers");
    // The request asked for private network access; the answer leaves that header out, so it is
    // not granted.
    EXPECT_EQ(res.count("access-control-allow-private-network"), 0u);
    EXPECT_EQ(res.count("access-control-allow-credentials"), 0u);
  }
  // A preflight from a foreign origin gets no permission (and no refusal either).
  auto foreign = http_request(port(), verb::options, "/kesta/forget", {{"Origin", "http://evil.example"}});
  // A browser takes the missing allow-origin header as a no and does not send the real request.
  EXPECT_EQ(foreign.result_int(), 200u);
  EXPECT_EQ(foreign.count("access-control-allow-origin"), 0u);
}

TEST_F(RelayHttp, CrossOriginHeadersOnAnswers) {
  for (const char* origin : {"app://main", "http://localhost:1420", "http://127.0.0.1:1420"}) {
    auto res = http_request(port(), verb::get, "/kesta/status", {{"Origin", origin}});
    EXPECT_EQ(res.result_int(), 200u);
    // The caller's own origin comes back rather than a wildcard. That makes the answer depend on
    // the request, which vary tells to caches.
    EXPECT_EQ(res["access-control-allow-origin"], origin);
    EXPECT_EQ(res["access-control-expose-headers"], "content-type,content-disposition");
    EXPECT_EQ(res["vary"], "origin, access-control-request-method, access-control-request-headers");
  }
  // No Origin (a tool on this PC): served, without allow-origin.
  auto plain = http_request(port(), verb::get, "/kesta/status");
  EXPECT_EQ(plain.result_int(), 200u);
  EXPECT_EQ(plain.count("access-control-allow-origin"), 0u);
  EXPECT_EQ(plain["access-control-expose-headers"], "content-type,content-disposition");
}

TEST_F(RelayHttp, ForeignPagesAndRebindingHostsAreRefused) {
  const std::string refusal =
      R"({"error":{"code":"ORIGIN_NOT_ALLOWED","message":"This request did not come from the point-of-sale window."}})";
  struct Case {
    vendaro::test::Headers headers;
  };
  const std::string here = "127.0.0.1:" + std::to_string(port());
  // The first four rows fail on Origin, which is compared as a whole: letter case and port count,
  // and the literal "null" is foreign too. The last two carry no Origin here and fail on Host: one
  // has a foreign name, as a page sends whose name was pointed at this PC, the other lacks the
  // port.
  const Case refused[] = {
      {{{"Origin", "http://evil.example"}}},
      {{{"Origin", "APP://MAIN"}}},  // letter case differs
      {{{"Origin", "http://localhost:1421"}}},  // port differs
      {{{"Origin", "null"}}},
      {{{"Host", "evil.example:" + std::to_string(port())}}},
      {{{"Host", "127.0.0.1"}}},
  };
  for (const auto& c : refused) {
    // A POST to a route that changes state: a page can send such a simple request without a
    // preflight, so the refusal must come from the request itself.
    auto res = http_request(port(), verb::post, "/kesta/forget", c.headers);
    EXPECT_EQ(res.result_int(), 403u) << c.headers[0].second;
    EXPECT_EQ(res.body(), refusal);
    // Without this header the browser also keeps the refusal's text from the page.
    EXPECT_EQ(res.count("access-control-allow-origin"), 0u);
  }
  auto local = http_request(port(), verb::get, "/kesta/status", {{"Host", "localhost:" + std::to_string(port())}});
  EXPECT_EQ(local.result_int(), 200u);
}

TEST_F(RelayHttp, ListedPathWithAnotherMethodIs405WithEmptyBody) {
  // std::pair deduces const char* for the paths, so literals of different lengths still give the
  // list a single element type.
  for (auto [method, path] : {std::pair{verb::delete_, "/kesta/settings"}, std::pair{verb::post, "/kesta/status"},
                              std::pair{verb::get, "/kesta/forget"}}) {
    auto res = http_request(port(), method, path);
    // The path is known, so the wrong method ends here and is not forwarded, which would show as
    // 503.
    EXPECT_EQ(res.result_int(), 405u) << path;
    EXPECT_EQ(res.body(), "");
  }
}

TEST_F(RelayHttp, PathsTheTableDoesNotListAreForwarded) {
  // Matching is exact: a trailing slash or other letter case makes another path, and that goes to
  // the main PC like any unlisted one.
  for (const char* path : {"/kesta/status/", "/KESTA/STATUS", "/kesta/nothing", "/", "/api/v1/orders?x=1"}) {
    auto res = http_request(port(), verb::get, path);
    EXPECT_EQ(res.result_int(), 503u) << path;
    EXPECT_EQ(res.body(), kNotPaired) << path;
  }
}

TEST_F(RelayHttp, JsonBodiesAreCheckedBeforeTheRouteRuns) {
  auto put = [&](const std::string& body, vendaro::test::Headers headers) {
    return http_request(port(), verb::put, "/kesta/settings", headers, body);
  };
  const vendaro::test::Headers json = {{"Content-Type", "application/json"}};

  // The body is well formed, so the missing type alone causes the 415.
  auto no_type = put(R"({"mode":"main"})", {});
  EXPECT_EQ(no_type.result_int(), 415u);
  EXPECT_EQ(no_type.body(), "Expected request with `Content-Type: application/json`");
  EXPECT_EQ(no_type[boost::beast::http::field::content_type], "text/plain; charset=utf-8");
  // The type has to be application/json; a parameter such as the charset below is allowed, another
  // JSON-like type is not.
  EXPECT_EQ(put(R"({"mode":"main"})", {{"Content-Type", "text/json"}}).result_int(), 415u);

  // Exactly the limit is read; one byte more is refused by the framework.
  const std::size_t limit = 2'097'152;
  // The wrapping {"pad":""} takes 10 bytes, so 2,097,142 letters bring the body to exactly
  // 2,097,152.
  std::string at_limit = R"({"pad":")" + std::string(limit - 10, 'x') + "\"}";
  ASSERT_EQ(at_limit.size(), limit);
  auto read = put(at_limit, {{"Content-Type", "application/json; charset=utf-8"}});
  EXPECT_NE(read.result_int(), 413u);
  // rfind(text, 0) looks at position 0 alone, so this says the body does not begin with "Failed
  // to", the opening shared by the size, syntax and field errors below.
  EXPECT_NE(read.body().rfind("Failed to", 0), 0u) << read.body();
  // A space after the JSON changes nothing for a parser, so the length is the one reason left to
  // refuse it.
  auto over = put(at_limit + " ", json);
  EXPECT_EQ(over.result_int(), 413u);
  EXPECT_EQ(over.body(), "Failed to buffer the request body: length limit exceeded");

  auto malformed = put(R"({"mode":)", json);
  EXPECT_EQ(malformed.result_int(), 400u);
  EXPECT_EQ(malformed.body().rfind("Failed to parse the request body as JSON: ", 0), 0u) << malformed.body();

  // Nesting past 128 is refused like a syntax fault; 128 deep is read.
  auto deep = put(std::string(129, '[') + std::string(129, ']'), json);
  EXPECT_EQ(deep.result_int(), 400u);
  EXPECT_EQ(deep.body(), "Failed to parse the request body as JSON: recursion limit exceeded");
  // 422 and not 400: the parser accepted the depth, and the value was then refused because nested
  // arrays are not a settings object.
  EXPECT_EQ(put(std::string(128, '[') + std::string(128, ']'), json).result_int(), 422u);
  // About half the size limit, so the brackets do reach the parser. It has to stop at its depth
  // limit; one call per bracket could exhaust the stack.
  auto very_deep = put(std::string(1'000'000, '['), json);
  EXPECT_EQ(very_deep.result_int(), 400u);

  // A repeated key is valid JSON syntax, so it is refused in the later step, with 422, instead of
  // letting one of the two values win.
  auto repeated = put(R"({"mode":"main","mode":"local"})", json);
  EXPECT_EQ(repeated.result_int(), 422u);
  EXPECT_EQ(repeated.body(), "Failed to deserialize the JSON body into the target type: duplicate field `mode`");
}

TEST_F(RelayHttp, ConnectionsStayOpenForFurtherRequests) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port()) + "\r\n";
  // The first request has no Connection header, which in HTTP/1.1 means the connection stays open;
  // the second asks for it to be closed.
  std::string two = "GET /kesta/status HTTP/1.1\r\n" + host + "\r\n" + "GET /kesta/status HTTP/1.1\r\n" + host +
                    "Connection: close\r\n\r\n";
  std::string answer = vendaro::test::raw_exchange(port(), two);
  std::size_t first = answer.find(R"({"paired":false})");
  ASSERT_NE(first, std::string::npos) << answer;
  // The search starts one past the first match, so it needs a second answer to succeed.
  EXPECT_NE(answer.find(R"({"paired":false})", first + 1), std::string::npos) << answer;
}

TEST_F(RelayHttp, RequestsTheParserRefusesAreAnsweredInPlainText) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port()) + "\r\n";
  // The first two are faults of syntax and give 400. The third is well formed but its 70,000-byte
  // header makes the head too large, which has a status of its own, 431.
  const struct {
    const char* what;
    std::string request;
    const char* status_line;
  } cases[] = {
      {"bad request line", "GET /kesta/status HTTP/9\r\n" + host + "\r\n", "HTTP/1.1 400 "},
      {"bad length", "POST /api/v1/x HTTP/1.1\r\n" + host + "Content-Length: 1x\r\n\r\n", "HTTP/1.1 400 "},
      {"head over the limit", "GET /kesta/status HTTP/1.1\r\n" + host + "X-Big: " + std::string(70000, 'a') + "\r\n\r\n",
       "HTTP/1.1 431 "},
  };
  for (const auto& c : cases) {
    const auto answer = vendaro::test::raw_exchange(port(), c.request);
    EXPECT_EQ(answer.rfind(c.status_line, 0), 0u) << c.what << ": " << answer.substr(0, 200);
    EXPECT_NE(answer.find("Content-Type: text/plain"), std::string::npos) << c.what;
  }
  // The refusals above must not have harmed the relay: a new connection is served as usual.
  EXPECT_EQ(http_request(port(), verb::get, "/kesta/status").result_int(), 200u);
}

// Runs coroutines that hold the pairing lock on behalf of a test.
class LockHolder {
 public:
  explicit LockHolder(std::shared_ptr<vendaro::pairing::PairingState> state) : state_(std::move(state)) {
    // work_ keeps run() from returning while there is no coroutine yet.
    thread_ = std::thread([this] { io_.run(); });
  }
  // The order matters. A coroutine still blocked on release_ would keep the thread busy, and a
  // live work guard would keep run() going; either way join() would not return.
  ~LockHolder() {
    release();
    work_.reset();
    thread_.join();
  }
  // Returns once the lock is taken, so whatever the test sends afterwards finds it held. Call it
  // once per holder: get_future() throws when called again on the same promise.
  void hold(bool write) {
    std::promise<void> held;
    auto ready = held.get_future();
    asio::co_spawn(io_, [this, write, &held]() -> asio::awaitable<void> {
      auto finish = release_.get_future().share();
      if (write) {
        auto guard = co_await state_->main_pc.write();
        held.set_value();
        // Blocks the holder's own thread, with the guard alive on the coroutine's frame, until
        // release() is called.
        finish.wait();
      } else {
        auto guard = co_await state_->main_pc.read();
        held.set_value();
        finish.wait();
      }
    }, asio::detached);
    ready.wait();
  }
  // A promise can be set once. The flag lets a test release early and the destructor call this
  // again.
  void release() {
    if (!released_) release_.set_value();
    released_ = true;
  }

 private:
  std::shared_ptr<vendaro::pairing::PairingState> state_;
  asio::io_context io_;
  // Declared after io_, whose executor it is built from.
  asio::executor_work_guard<asio::io_context::executor_type> work_{io_.get_executor()};
  std::promise<void> release_;
  bool released_ = false;
  std::thread thread_;
};

TEST_F(RelayHttp, ForgetWaitsForReadersAndLaterReadersWaitBehindIt) {
  auto& lock = relay.pairing()->main_pc.raw();
  LockHolder holder(relay.pairing());
  // A read hold: another reader could share it, a writer could not.
  holder.hold(false);
  auto forget = std::async(std::launch::async, [&] { return http_request(port(), verb::post, "/kesta/forget"); });
  // Seen in the queue before the next request is sent, which fixes the order: forget first, status
  // second.
  ASSERT_TRUE(eventually([&] { return lock.waiting() == 1; }));
  auto status = std::async(std::launch::async, [&] { return http_request(port(), verb::get, "/kesta/status"); });
  // status needs just a read and could share with the holder, so a second waiter means it did not
  // pass the forget.
  ASSERT_TRUE(eventually([&] { return lock.waiting() == 2; }));
  // Still unanswered after 50 ms: the reader really holds it back.
  EXPECT_EQ(forget.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  holder.release();
  EXPECT_EQ(forget.get().body(), R"({"paired":false})");
  EXPECT_EQ(status.get().body(), R"({"paired":false})");
}

TEST_F(RelayHttp, ARequestThatGoesAwayLeavesTheLockQueue) {
  auto& lock = relay.pairing()->main_pc.raw();
  LockHolder holder(relay.pairing());
  // Held for writing, so that even a status request has to queue.
  holder.hold(true);
  {
    asio::io_context io;
    auto socket = send_status_requests(io, 1);
    ASSERT_TRUE(eventually([&] { return lock.waiting() == 1; }));
  }  // the client closes its connection
  // The lock is still held here, so the waiter cannot have left by being served; it left because
  // its client did.
  EXPECT_TRUE(eventually([&] { return lock.waiting() == 0; }));
  holder.release();
  // Had the lock been given to the departed request and kept, a reader would remain counted.
  EXPECT_TRUE(eventually([&] { return !lock.write_held() && lock.readers() == 0; }));
}

// Data behind a waiting request is a pipelined request, not a client that left.
TEST_F(RelayHttp, APipelinedRequestBehindAWaitingOneIsAnsweredToo) {
  auto& lock = relay.pairing()->main_pc.raw();
  LockHolder holder(relay.pairing());
  holder.hold(true);
  asio::io_context io;
  auto socket = send_status_requests(io, 2);
  ASSERT_TRUE(eventually([&] { return lock.waiting() == 1; }));
  // Time for the relay to notice the second request's bytes. Taken for a departed client, they
  // would drop the waiter and the count would fall to 0.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(lock.waiting(), 1u);
  holder.release();
  // Shared by both reads: the first may already take in bytes of the second answer, which stay in
  // the buffer for the next round.
  boost::beast::flat_buffer buffer;
  for (int i = 0; i < 2; ++i) {
    boost::beast::http::response<boost::beast::http::string_body> answer;
    boost::beast::http::read(socket, buffer, answer);
    EXPECT_EQ(answer.body(), R"({"paired":false})");
  }
}

TEST(RelayStart, ASecondCopyReportsThePortInUseAndKeepsRunning) {
  TempDir dir;
  RunningRelay first(dir.path());
  vendaro::relay::RelayOptions options;
  options.port = first.port();
  testing::internal::CaptureStderr();
  {
    // The inner scope destroys the runtime before the captured output is read, so anything printed
    // during shutdown is compared as well.
    vendaro::relay::RelayRuntime runtime;
    vendaro::station::run_station(runtime, dir.path(), options);  // returns once binding failed
  }
  std::string err = testing::internal::GetCapturedStderr();
  // The whole text is compared, with Linux's wording and number for EADDRINUSE.
  EXPECT_EQ(err, "Vendaro: port " + std::to_string(first.port()) +
                     " is already in use (Address already in use (os error 98)); is Vendaro already open?\n");
  EXPECT_EQ(http_request(first.port(), verb::get, "/kesta/status").result_int(), 200u);
}

TEST(RelayStart, AnUnreadablePairingFileStartsUnpairedSilently) {
  // Among them are JSON cut short, text that is no JSON, an object behind a byte order mark, and
  // valid JSON whose host list is empty.
  for (std::string content : {"", "{", "not json", "\xEF\xBB\xBF{}", R"({"hosts":[],"port":7443})"}) {
    TempDir dir;
    std::ofstream(dir.path() / "pairing.json", std::ios::binary) << content;
    testing::internal::CaptureStderr();
    {
      RunningRelay relay(dir.path());
      EXPECT_EQ(http_request(relay.port(), verb::get, "/kesta/status").body(), R"({"paired":false})");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The file is left where it is; removing it is what forget does.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "pairing.json"));
  }
}

class FindPrintHelper : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so a value left set would reach later tests.
  void TearDown() override { unsetenv("OVO_PRINT_HELPER"); }
  TempDir dir;
};

TEST_F(FindPrintHelper, TheVariableAloneDecidesWhenSet) {
  auto file = dir.path() / "helper";
  std::ofstream(file) << "#!/bin/sh\n";
  struct Case {
    std::string value;
    bool found;
  };
  // A directory or a missing path gives no helper. The search does not fall back to the program's
  // directory once the variable is set.
  const Case cases[] = {{file.string(), true}, {dir.path().string(), false}, {(dir.path() / "missing").string(), false},
                        {"", false}};
  for (const auto& c : cases) {
    // The 1 lets each round overwrite the value of the round before.
    setenv("OVO_PRINT_HELPER", c.value.c_str(), 1);
    auto found = vendaro::printing::find_print_helper();
    EXPECT_EQ(found.has_value(), c.found) << c.value;
    if (c.found) EXPECT_EQ(found->string(), c.value);
  }
}

TEST_F(FindPrintHelper, WithoutTheVariableLooksBesideTheProgram) {
  unsetenv("OVO_PRINT_HELPER");
  // On Linux this link names the running executable, here the test program itself.
  auto exe_dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  auto found = vendaro::printing::find_print_helper();
  // Whether a helper lies there depends on the build, so the expected result is worked out instead
  // of fixed.
  bool beside = std::filesystem::exists(exe_dir / "ovo-print.exe") || std::filesystem::exists(exe_dir / "ovo-print");
  EXPECT_EQ(found.has_value(), beside);
}

}  // namespace

namespace {

TEST(RelayStart, ARestartedRelayBindsWhileClosedConnectionsLinger) {
  vendaro::test::TempDir dir;
  // Declared outside the block because the second relay asks for the same port after the first is
  // gone.
  std::uint16_t port;
  {
    vendaro::test::RunningRelay first(dir.path());
    port = first.port();
    // The relay closes first, leaving its side of the connection in TIME_WAIT.
    std::string req = "GET /kesta/status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                      "\r\nConnection: close\r\n\r\n";
    EXPECT_NE(vendaro::test::raw_exchange(port, req).find("paired"), std::string::npos);
  }
  vendaro::relay::RelayOptions options;
  options.port = port;
  testing::internal::CaptureStderr();
  vendaro::test::RunningRelay second(dir.path(), options);
  // A failed bind would have printed the line about the port being in use. On Linux a listener
  // needs SO_REUSEADDR to bind while such connections linger.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(second.port(), port);
}

}  // namespace

namespace {

TEST(RelayHttpContinue, AClientThatWaitsForContinueGetsIt) {
  vendaro::test::TempDir dir;
  vendaro::test::RunningRelay relay(dir.path());
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), relay.port()});
  // Cut short on purpose: the 400 at the end then proves that the relay read the body after the
  // interim answer and tried to parse it.
  const std::string body = R"({"mode":)";
  std::string head = "PUT /kesta/settings HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(relay.port()) +
                     "\r\nContent-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  asio::write(socket, asio::buffer(head));
  // The interim answer is 25 bytes: 21 for the status line and 4 for the two line ends. No body
  // byte has been sent when it is read, so a relay that waited for the body first would leave both
  // sides waiting.
  char interim[25] = {};
  asio::read(socket, asio::buffer(interim, sizeof interim));
  EXPECT_EQ(std::string(interim, sizeof interim), "HTTP/1.1 100 Continue\r\n\r\n");
  asio::write(socket, asio::buffer(body));
  // Connection: close makes the relay end the connection after its answer, and that end sets ec
  // and stops the loop.
  std::string rest;
  boost::system::error_code ec;
  char chunk[4096];
  while (!ec) rest.append(chunk, socket.read_some(asio::buffer(chunk), ec));
  EXPECT_NE(rest.find("400 Bad Request"), std::string::npos) << rest;
  EXPECT_NE(rest.find("Failed to parse the request body as JSON"), std::string::npos);
}

}  // namespace

namespace {

using namespace std::chrono_literals;

// A raw connection to the relay that has sent `bytes`.
std::unique_ptr<asio::ip::tcp::socket> open_with(asio::io_context& io, std::uint16_t port, const std::string& bytes) {
  auto socket = std::make_unique<asio::ip::tcp::socket>(io);
  socket->connect({asio::ip::make_address("127.0.0.1"), port});
  // With no bytes it just connects, which gives a silent client.
  if (!bytes.empty()) asio::write(*socket, asio::buffer(bytes));
  return socket;
}

// Reads until the relay closes the connection; what came, and when it closed
// (counted from `since`). Gives up after `limit`.
std::pair<std::string, std::chrono::steady_clock::duration> read_until_closed(
    asio::ip::tcp::socket& socket, std::chrono::steady_clock::time_point since, std::chrono::milliseconds limit) {
  std::string out;
  // A blocking read on a connection that stays open and quiet would not return, and the limit
  // could not be checked.
  socket.non_blocking(true);
  const auto give_up = since + limit;
  char chunk[4096];
  for (;;) {
    boost::system::error_code ec;
    const std::size_t n = socket.read_some(asio::buffer(chunk), ec);
    out.append(chunk, n);
    if (ec == asio::error::would_block) {
      // duration::max() marks a connection still open at the limit; it fails every upper bound the
      // callers check.
      if (std::chrono::steady_clock::now() > give_up) return {out, std::chrono::steady_clock::duration::max()};
      std::this_thread::sleep_for(5ms);
      continue;
    }
    // Any other error counts as closed, an orderly end as well as a reset.
    if (ec) return {out, std::chrono::steady_clock::now() - since};
  }
}

// Has no Connection header, so the relay keeps the connection open after its answer.
std::string status_request(std::uint16_t port) {
  return "GET /kesta/status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

vendaro::relay::RelayOptions with_limits(vendaro::relay::http::ServerLimits limits) {
  vendaro::relay::RelayOptions options;
  options.server_limits = limits;
  return options;
}

TEST(RelayLimits, AKeptConnectionIsClosedAfterItsIdleLimit) {
  TempDir dir;
  // The idle limit is twice the head limit, so a close at about 300 ms would show that the wrong
  // one was applied.
  RunningRelay relay(dir.path(), with_limits({.head = 300ms, .idle = 600ms}));
  asio::io_context io;
  auto socket = open_with(io, relay.port(), status_request(relay.port()));
  boost::beast::flat_buffer buffer;
  boost::beast::http::response<boost::beast::http::string_body> answer;
  boost::beast::http::read(*socket, buffer, answer);
  // Taken after the answer was read, slightly later than the relay began to wait, hence the lower
  // bound of 550 ms for a limit of 600.
  const auto answered = std::chrono::steady_clock::now();
  ASSERT_EQ(answer.body(), R"({"paired":false})");
  // Left open, it would stay so for the whole wait.
  const auto [rest, closed_after] = read_until_closed(*socket, answered, 10000ms);
  // An idle connection is closed without a word: no request has begun that a 408 could answer.
  EXPECT_EQ(rest, "");
  EXPECT_GE(closed_after, 550ms);
  EXPECT_LT(closed_after, 600ms + 3s);

  // A connection that never sends a byte has the same limit.
  const auto opened = std::chrono::steady_clock::now();
  auto silent = open_with(io, relay.port(), "");
  const auto [nothing, silent_closed_after] = read_until_closed(*silent, opened, 10000ms);
  EXPECT_EQ(nothing, "");
  EXPECT_GE(silent_closed_after, 550ms);
  EXPECT_LT(silent_closed_after, 600ms + 3s);
}

TEST(RelayLimits, AHeadThatComesTooSlowlyIsAnswered408) {
  TempDir dir;
  // The idle limit is far away, so a close soon after 400 ms comes from the head limit.
  RunningRelay relay(dir.path(), with_limits({.head = 400ms, .idle = 5000ms}));
  asio::io_context io;
  const auto started = std::chrono::steady_clock::now();
  auto socket = open_with(io, relay.port(), "GET /kesta/status HTTP/1.1\r\n");
  // Bytes that keep coming, until the relay closes, do not stretch the limit:
  // if they did, the connection would stay open for the whole wait.
  // Written by the descriptor: the socket object is the reading thread's.
  std::atomic<bool> closed{false};
  std::thread trickle([&closed, fd = socket->native_handle()] {
    for (;;) {
      std::this_thread::sleep_for(100ms);
      // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE,
      // which would end the test program. MSG_DONTWAIT keeps the thread from blocking, so the join
      // below returns.
      if (closed || ::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) return;
    }
  });
  const auto [answer, closed_after] = read_until_closed(*socket, started, 10000ms);
  // Set before join(), or the thread would go on until a send fails.
  closed = true;
  trickle.join();
  EXPECT_EQ(answer.rfind("HTTP/1.1 408 ", 0), 0u) << answer;
  EXPECT_GE(closed_after, 350ms);
  EXPECT_LT(closed_after, 400ms + 3s);
}

// 300 clients that send a byte now and then, or nothing, from a process of
// their own, while the relay's process may open only 256 descriptors: a
// normal request is still answered at once.
TEST(RelayLimits, SlowClientsDoNotKeepANormalRequestOut) {
  vendaro::test::LowDescriptorLimit low(256);
  // Kept for the child: it inherits the lowered limit, and 256 descriptors are too few for its 300
  // sockets.
  const rlimit saved = low.saved();

  TempDir dir;
  RunningRelay relay(dir.path());
  // Built before fork(), because the child must not allocate memory.
  const std::string head = status_request(relay.port());
  // The same request without the slow clients: what it takes on this machine now.
  const auto alone_started = std::chrono::steady_clock::now();
  ASSERT_EQ(http_request(relay.port(), verb::get, "/kesta/status").result_int(), 200u);
  const auto alone = std::chrono::steady_clock::now() - alone_started;
  // ready tells the parent that the clients are connected; stop tells the child to end.
  int ready[2], stop[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(stop), 0);
  // fork() copies just the calling thread. A lock another thread held at that moment, the
  // allocator's for one, stays locked in the child, which is why it keeps to system calls.
  const pid_t clients = ::fork();
  ASSERT_GE(clients, 0);
  if (clients == 0) {
    // Only system calls from here on.
    ::close(ready[0]);
    ::close(stop[1]);
    rlimit many = saved;
    ::setrlimit(RLIMIT_NOFILE, &many);
    int fds[300];
    sockaddr_in relay_address{};
    relay_address.sin_family = AF_INET;
    relay_address.sin_port = htons(relay.port());
    relay_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 300; ++i) {
      fds[i] = ::socket(AF_INET, SOCK_STREAM, 0);
      ::connect(fds[i], reinterpret_cast<const sockaddr*>(&relay_address), sizeof relay_address);
      // Odd clients send the start of a head and even ones nothing: i = 1 sends 2 bytes, i = 19
      // sends 20, i = 21 again 2. None gets as far as a complete request line.
      if (i % 2) ::send(fds[i], head.data(), static_cast<std::size_t>(1 + i % 20), MSG_NOSIGNAL);
    }
    (void)!::write(ready[1], "r", 1);
    for (;;) {
      pollfd wait_for_stop{stop[0], POLLIN, 0};
      // poll() returns 0 after a second without news, and the odd clients then send one more byte.
      // When the parent closes its end of stop, or exits, poll() reports it and the child leaves.
      // _exit() skips the exit handlers and output buffers copied from the parent.
      if (::poll(&wait_for_stop, 1, 1000) != 0) ::_exit(0);
      for (int i = 1; i < 300; i += 2) ::send(fds[i], "X", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
  }
  ::close(ready[1]);
  ::close(stop[0]);
  char byte = 0;
  // The parent has closed its own write end, so if the child dies early this read returns 0
  // instead of waiting on.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  std::this_thread::sleep_for(200ms);
  // Kept out, a request would wait for the slow ones' 10 s head limit.
  const auto bound = 3 * alone + 3s;
  // Three rounds with pauses, so that the request is tried at different points of the slow
  // clients' sending.
  for (int round = 0; round < 3; ++round) {
    const auto started = std::chrono::steady_clock::now();
    // Run apart so that wait_for() can report a late answer; get() below still waits for it to
    // arrive.
    auto answered = std::async(std::launch::async, [&] {
      return http_request(relay.port(), verb::get, "/kesta/status").result_int();
    });
    const bool in_time = answered.wait_for(bound) == std::future_status::ready;
    EXPECT_TRUE(in_time) << "round " << round;
    EXPECT_EQ(answered.get(), 200u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, bound);
    std::this_thread::sleep_for(300ms);
  }
  ::close(stop[1]);
  ::waitpid(clients, nullptr, 0);
}

// At the cap the connection idle between requests the longest makes room;
// one whose request is on its way (a body still arriving) is left alone.
TEST(RelayLimits, AtTheCapTheOldestIdleConnectionMakesRoom) {
  TempDir dir;
  // Room for the upload and three idle connections; the next one exceeds the cap.
  RunningRelay relay(dir.path(), with_limits({.connections = 4}));
  asio::io_context io;
  const std::string body(100'000, 'x');
  // The relay asks for the body once it reads the head: from then on the
  // upload is on its way.
  auto uploading = open_with(io, relay.port(),
                             "POST /api/v1/upload HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(relay.port()) +
                                 "\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nExpect: 100-continue\r\n\r\n");
  std::string go_on(25, '\0');
  asio::read(*uploading, asio::buffer(go_on));
  ASSERT_EQ(go_on, "HTTP/1.1 100 Continue\r\n\r\n");
  // 1,000 of 100,000 bytes: the request stays unfinished while the others come and go.
  asio::write(*uploading, asio::buffer(body.substr(0, 1000)));
  // Each idle one is answered before the next opens, so they idle in order;
  // the pause covers the relay's step from writing the answer to waiting.
  std::vector<std::unique_ptr<asio::ip::tcp::socket>> idle;
  for (int i = 0; i < 3; ++i) {
    idle.push_back(open_with(io, relay.port(), status_request(relay.port())));
    boost::beast::flat_buffer buffer;
    boost::beast::http::response<boost::beast::http::string_body> answer;
    boost::beast::http::read(*idle.back(), buffer, answer);
    ASSERT_EQ(answer.result_int(), 200u);
    std::this_thread::sleep_for(250ms);
  }
  // A fifth: the first idle one goes.
  auto fifth = open_with(io, relay.port(), status_request(relay.port()));
  // Not closed for room, it would stay open for the 60 s idle limit.
  const auto [oldest_got, oldest_closed] = read_until_closed(*idle[0], std::chrono::steady_clock::now(), 30000ms);
  // The connection is closed without any answer being written to it.
  EXPECT_EQ(oldest_got, "");
  EXPECT_LT(oldest_closed, 20s);
  for (std::size_t i = 1; i < idle.size(); ++i) {
    boost::system::error_code ec;
    idle[i]->non_blocking(true);
    char byte = 0;
    idle[i]->read_some(asio::buffer(&byte, 1), ec);
    // would_block means open with nothing to read; a closed connection would give end of file or a
    // reset.
    EXPECT_EQ(ec, asio::error::would_block) << "idle " << i << " is still open";
  }
  boost::beast::flat_buffer buffer;
  boost::beast::http::response<boost::beast::http::string_body> answer;
  boost::beast::http::read(*fifth, buffer, answer);
  EXPECT_EQ(answer.result_int(), 200u);
  // The upload goes on to its answer.
  asio::write(*uploading, asio::buffer(body.substr(1000)));
  boost::beast::flat_buffer upload_buffer;
  boost::beast::http::response<boost::beast::http::string_body> upload_answer;
  boost::beast::http::read(*uploading, upload_buffer, upload_answer);
  // The 503 comes from forwarding without a pairing, so the upload was taken through to its normal
  // end.
  EXPECT_EQ(upload_answer.result_int(), 503u);
  EXPECT_EQ(upload_answer.body(), kNotPaired);
}

// Connections go to the two workers in turn, and the first worker's context
// is destroyed first. The body holding the room is read on the second worker
// and the request waiting for room is on the first: the room given back as
// the second worker's context goes must resume no one on the first, already
// gone, and the waiting connection is closed all the same.
TEST(RelayLimits, ARelayStoppedWhileARequestWaitsForBodyRoomClosesIt) {
  TempDir dir;
  asio::io_context io;
  // Announces 600,000 bytes. Against the 1,000,000 allowed below, the first upload leaves 400,000,
  // too little for a second.
  const auto upload_head = [](std::uint16_t port) {
    return "POST /api/v1/upload HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nContent-Length: 600000\r\nExpect: 100-continue\r\n\r\n";
  };
  // Both stay open until the relay is gone.
  std::unique_ptr<asio::ip::tcp::socket> waiting, holding;
  {
    RunningRelay relay(dir.path(), with_limits({.body_memory = 1'000'000}));
    // Opened first to land on the first worker, but silent, so that it asks for no room before the
    // other has it.
    waiting = open_with(io, relay.port(), "");
    holding = open_with(io, relay.port(), upload_head(relay.port()));
    std::string go_on(25, '\0');
    // The go-ahead shows that the room has been granted to this upload.
    asio::read(*holding, asio::buffer(go_on));
    ASSERT_EQ(go_on, "HTTP/1.1 100 Continue\r\n\r\n");
    asio::write(*waiting, asio::buffer(upload_head(relay.port())));
    // Served on the first worker after the waiting request's head.
    auto after = open_with(io, relay.port(), status_request(relay.port()));
    boost::beast::flat_buffer buffer;
    boost::beast::http::response<boost::beast::http::string_body> answer;
    boost::beast::http::read(*after, buffer, answer);
    ASSERT_EQ(answer.result_int(), 200u);
  }
  const auto [got, closed] = read_until_closed(*waiting, std::chrono::steady_clock::now(), 10000ms);
  // Neither a go-ahead nor an error was sent: the request was still waiting when the relay went.
  EXPECT_EQ(got, "");
  // max() would mean that the connection was still open after 10 seconds.
  EXPECT_NE(closed, std::chrono::steady_clock::duration::max());
}

}  // namespace
