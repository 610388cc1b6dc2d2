// POST /kesta/probe and POST /kesta/pair on a real relay, against real TLS
// servers on loopback standing in for the main PC.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <fstream>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>

#include "pairing/pairing_store.h"
#include "pairing/status_routes.h"
#include "support/files.h"
#include "support/http_client.h"
#include "support/relay_fixture.h"
#include "support/temp_dir.h"
#include "support/test_certs.h"
#include "support/tls_server.h"

namespace vendaro::pairing {
namespace {

using namespace std::chrono_literals;
using boost::beast::http::verb;
using nlohmann::json;
using test::ServedAnswer;
using test::ServedRequest;
using test::TlsTestServer;

// The text opens with the parenthesis that closes the reason, so a test builds the full message as
// "Cannot reach the main PC at host:port (" + reason + this tail. The certificate mismatch in
// pairing ends with ")." and carries no such advice.
const std::string PROBE_ADVICE =
    "). Check the address, that both PCs are on the same network, and that Wi-Fi access is on in Admin "
    "Control \u2192 Devices.";
// Expected whenever a main PC answers 200 with something other than a JSON object whose kestaPc is
// the boolean true.
const std::string NOT_KESTA =
    "This code was made for a phone or a kitchen screen. On the main PC remove that device in Admin Control "
    "\u2192 Devices, then choose Cashier PC (Vendaro) or Kitchen PC (Vendaro) and use the new code.";

// Bodies are compared byte for byte. nlohmann::json keeps object keys sorted and dump() adds no
// spaces, so the result is {"error":{"code":...,"message":...}} whatever order the members are
// written in here.
std::string error_body(const std::string& code, const std::string& message) {
  return json{{"error", {{"code", code}, {"message", message}}}}.dump();
}

// A complete successful answer. The extra member is one the relay has no use for and must
// tolerate. The token parameter lets a test tell which main PC answered, or send an empty key.
ServedAnswer paired_answer(std::string token = "token-1") {
  return {200, {{"Content-Type", "application/json"}},
          json{{"kestaPc", true}, {"deviceId", "dev-7"}, {"kind", "cashier"}, {"name", "Till 1"},
               {"restaurantName", "Trattoria"}, {"deviceToken", token}, {"extra", {1, 2}}}
              .dump()};
}

// Runs a relay for each test on its own data folder and talks to it over HTTP, as a browser page
// would. A pairing lives in two places, and the helpers look at both: status() shows what the
// relay holds in memory, file_exists() and load_pairing() show what reached the disk. Tests
// compare the two because a failed step must leave neither changed.
class PairingRoutes : public ::testing::Test {
 protected:
  // The environment is set before the relay starts. XDG_CONFIG_HOME keeps the device key out of
  // the real home, and COMPUTERNAME is the name the relay reports as deviceName when it pairs.
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    ::setenv("COMPUTERNAME", "TILL-9", 1);
    relay_ = std::make_unique<test::RunningRelay>(data_.path());
  }

  test::HttpResponse post(const std::string& path, const std::string& body,
                          const std::string& content_type = "application/json") {
    // The port is asked for on each call, so requests still reach the relay after a test has
    // replaced it with a new one.
    return test::http_request(relay_->port(), verb::post, path, {{"Content-Type", content_type}}, body);
  }
  test::HttpResponse probe(const json& body) { return post("/kesta/probe", body.dump()); }
  test::HttpResponse pair(const json& body) { return post("/kesta/pair", body.dump()); }
  std::string status() { return test::http_request(relay_->port(), verb::get, "/kesta/status").body(); }
  // Looks at the final name only; a leftover pairing.tmp does not count as a stored pairing.
  bool file_exists() const { return std::filesystem::exists(data_.path() / "pairing.json"); }

  test::TempDir config_;
  test::TempDir data_;
  // Declared after the folders, so it is destroyed before them and the relay stops while its data
  // folder still exists. It is a pointer so that a test can stop the relay and start another on
  // the same folder.
  std::unique_ptr<test::RunningRelay> relay_;
};

// Probing is how the user first learns the fingerprint, so there is nothing yet to check the
// certificate against. It has to succeed whatever the certificate's key type, name or dates are.
TEST_F(PairingRoutes, ProbeAnswersTheFingerprintOfAnyCertificate) {
  test::CertOptions rsa_expired{.key = test::CertOptions::KeyType::rsa,
                                .common_name = "elsewhere",
                                .subject_alt_names = "DNS:elsewhere",
                                .not_before = -48h,
                                .not_after = -24h};
  for (const auto& options : {test::CertOptions{}, rsa_expired}) {
    const auto cert = test::make_cert(options);
    TlsTestServer server(cert);
    // The host is given as someone might paste it. The spaces, the scheme and the path are cut
    // off, and the answer below shows the bare 127.0.0.1.
    const auto res = probe({{"host", " https://127.0.0.1/setup "}, {"port", server.port()}});
    EXPECT_EQ(res.result_int(), 200u);
    EXPECT_EQ(res[boost::beast::http::field::content_type], "application/json");
    EXPECT_EQ(res.body(), "{\"fingerprint\":\"" + cert.fingerprint + "\",\"host\":\"127.0.0.1\",\"port\":" +
                              std::to_string(server.port()) + "}");
    EXPECT_TRUE(server.requests().empty()) << "a probe sends no request";
  }
}

TEST_F(PairingRoutes, ProbeReadsTheArrayFormAndSkipsUnknownMembers) {
  const auto cert = test::make_cert();
  TlsTestServer server(cert);
  // In the array form the position decides: host first, port second.
  EXPECT_EQ(probe(json::array({"127.0.0.1", server.port()})).result_int(), 200u);
  // The unknown member holds an array with an object inside, so skipping it means skipping a whole
  // nested value and not just one token.
  EXPECT_EQ(probe({{"host", "127.0.0.1"}, {"port", server.port()}, {"more", {1, {{"a", 2}}}}}).result_int(), 200u);
  // A media type with the +json suffix and a charset parameter counts as JSON too.
  EXPECT_EQ(post("/kesta/probe", "{\"host\":\"127.0.0.1\",\"port\":" + std::to_string(server.port()) + "}",
                 "application/problem+json; charset=utf-8")
                .result_int(),
            200u);
}

TEST_F(PairingRoutes, ProbeBodiesThatDoNotFitAreRefusedByTheFramework) {
  // Well-formed JSON of the wrong shape gives 422; the last case breaks off in the middle and
  // gives 400. A port has to be written as an integer up to 65535, so 7443.0 and 7e3 fail although
  // their values are whole. Leaving the port out is allowed, but null is not. Names are case
  // sensitive, so "Host" leaves host missing, and a repeated member is refused instead of the last
  // one winning.
  const std::pair<std::string, unsigned> cases[] = {
      {R"({"host":"127.0.0.1","port":"7443"})", 422}, {R"({"host":"127.0.0.1","port":70000})", 422},
      {R"({"host":"127.0.0.1","port":7443.0})", 422}, {R"({"host":"127.0.0.1","port":7e3})", 422},
      {R"({"host":"127.0.0.1","port":null})", 422},   {R"({"host":"127.0.0.1","port":-1})", 422},
      {R"({"port":7443})", 422},                      {R"({"Host":"127.0.0.1"})", 422},
      {R"({"host":null})", 422},                      {R"({"host":"a","host":"b"})", 422},
      {R"(["127.0.0.1",7443,1])", 422},               {R"([])", 422},
      {R"("127.0.0.1")", 422},                        {R"({"host":)", 400},
  };
  for (const auto& [body, status] : cases) {
    const auto res = post("/kesta/probe", body);
    EXPECT_EQ(res.result_int(), status) << body;
    // Tells these refusals apart from the routes' own 422 answers, such as ADDRESS_INVALID, which
    // do carry the error envelope.
    EXPECT_EQ(res.body().find("\"error\""), std::string::npos) << "plain text, not the envelope: " << body;
  }
  // The body would be accepted as JSON; the content type alone causes the refusal.
  EXPECT_EQ(post("/kesta/probe", R"({"host":"127.0.0.1"})", "text/plain").result_int(), 415u);
  // The padding alone is 2 MiB (2,097,152 bytes), so with the JSON around it the body is slightly
  // longer. The unknown member would otherwise be skipped, which leaves the size as the sole
  // reason to refuse.
  const std::string padded = R"({"host":"127.0.0.1","pad":")" + std::string(2'097'152, 'x') + "\"}";
  EXPECT_EQ(post("/kesta/probe", padded).result_int(), 413u);
}

TEST_F(PairingRoutes, ProbesAtTheSameTimeAnswerEachOnTheirOwn) {
  const auto first = test::make_cert();
  // A second certificate gives a second fingerprint, which is what exposes answers that get mixed
  // up.
  const auto second = test::make_cert({.key = test::CertOptions::KeyType::rsa});
  TlsTestServer a(first), b(second);
  std::vector<std::future<test::HttpResponse>> pending;
  // Even numbers probe a and odd ones b, three each. launch::async gives each probe its own
  // thread, and i is captured by value because the loop moves on while the threads run.
  for (int i = 0; i < 6; ++i)
    pending.push_back(std::async(std::launch::async, [&, i] {
      return probe({{"host", "127.0.0.1"}, {"port", i % 2 ? b.port() : a.port()}});
    }));
  for (int i = 0; i < 6; ++i) {
    const auto res = pending[i].get();
    EXPECT_EQ(res.result_int(), 200u);
    // Uses the same parity as above: result 3 must show the fingerprint of b, result 4 that of a.
    EXPECT_NE(res.body().find((i % 2 ? second : first).fingerprint), std::string::npos) << res.body();
  }
}

TEST_F(PairingRoutes, ProbeFailures) {
  const std::string invalid = error_body("ADDRESS_INVALID", "Type the main PC address, e.g. 192.168.1.10.");
  // The first four have nothing left once spaces, scheme and path are gone: "/x" is all path. The
  // last two keep a space inside the address, one plain and one no-break space (U+00A0), which
  // trimming the ends cannot remove.
  for (const std::string host : {"", " ", "https://", "/x", "192.168.1 .10", "a\u00a0b"}) {
    const auto res = probe({{"host", host}});
    EXPECT_EQ(res.result_int(), 422u) << host;
    EXPECT_EQ(res.body(), invalid) << host;
  }
  // No port given: 7443, where nothing listens in this network.
  const auto refused = probe({{"host", "http://127.0.0.1"}});
  EXPECT_EQ(refused.result_int(), 502u);
  // The number is Linux's ECONNREFUSED, 111, so the expected text holds for that platform.
  // PROBE_ADVICE supplies the closing parenthesis.
  EXPECT_EQ(refused.body(), error_body("MAIN_PC_UNREACHABLE", "Cannot reach the main PC at 127.0.0.1:7443 "
                                                              "(Connection refused (os error 111)" +
                                                                  PROBE_ADVICE));
  // Connects, but the text is no server name.
  test::SilentServer silent6(true);
  // The zone suffix %lo is fine for opening a socket but cannot serve as a TLS server name, so the
  // failure comes after the connection is made. Its message names the host alone, without port or
  // advice.
  const auto unnamed = probe({{"host", "::1%lo"}, {"port", silent6.port()}});
  EXPECT_EQ(unnamed.result_int(), 502u);
  EXPECT_EQ(unnamed.body(), error_body("MAIN_PC_UNREACHABLE", "\"::1%lo\" is not a valid address"));
  // A server speaking only an old protocol.
  const auto cert = test::make_cert({.key = test::CertOptions::KeyType::rsa});
  // The minimum and maximum are both TLS 1.1, so the server has nothing newer to offer and no
  // handshake can succeed. The test checks the start of the message and leaves the reason in the
  // parentheses open.
  TlsTestServer old(cert, {}, {.min_version = TLS1_1_VERSION, .max_version = TLS1_1_VERSION, .legacy = true});
  const auto old_res = probe({{"host", "127.0.0.1"}, {"port", old.port()}});
  EXPECT_EQ(old_res.result_int(), 502u);
  EXPECT_NE(old_res.body().find("Cannot reach the main PC at 127.0.0.1:" + std::to_string(old.port()) + " ("),
            std::string::npos)
      << old_res.body();
}

// The two servers stall at different stages: the silent one takes the connection and says nothing,
// so the handshake hangs; the one with a full backlog does not even let the connection complete.
// The limit has to cover both.
TEST_F(PairingRoutes, ProbeGivesUpAfterSixSecondsOfConnectOrHandshake) {
  test::SilentServer silent;
  test::FullBacklogListener full;
  const auto started = std::chrono::steady_clock::now();
  // Both probes run at once, so together they take about 6 seconds. One after the other they would
  // need about 12 and miss the 9 second bound.
  auto handshake = std::async(std::launch::async, [&] { return probe({{"host", "127.0.0.1"}, {"port", silent.port()}}); });
  auto connect = std::async(std::launch::async, [&] { return probe({{"host", "127.0.0.1"}, {"port", full.port()}}); });
  for (auto* pending : {&handshake, &connect}) {
    const auto res = pending->get();
    EXPECT_EQ(res.result_int(), 502u);
    EXPECT_NE(res.body().find(" (no answer" + PROBE_ADVICE), std::string::npos) << res.body();
  }
  const auto elapsed = std::chrono::steady_clock::now() - started;
  // The 100 ms below six seconds allow for timer rounding. The clock stops after both answers are
  // in, so this bound speaks for the slower of the two probes.
  EXPECT_GE(elapsed, 5900ms);
  EXPECT_LT(elapsed, 9s);
}

TEST_F(PairingRoutes, PairPinsTheConfirmedCertificateAndSurvivesARestart) {
  const auto cert = test::make_cert();
  TlsTestServer main_pc(cert, [](const ServedRequest&) { return paired_answer(); });
  // The fields are treated differently: the host is reduced to the address, and the fingerprint is
  // trimmed and lowercased, but the code goes to the main PC with its spaces intact, as the sent
  // body below shows.
  const auto res = pair({{"host", "https://127.0.0.1/"},
                         {"port", main_pc.port()},
                         {"code", " ab 12 "},
                         {"fingerprint", "  " + test::upper_case(cert.fingerprint) + "\t"}});
  // The public view of a pairing, given alike by the pair answer and the status. It leaves out the
  // device token and the device id, which are checked further down in the stored file.
  const std::string view = "{\"fingerprint\":\"" + cert.fingerprint +
                           "\",\"hosts\":[\"127.0.0.1\"],\"kind\":\"cashier\",\"name\":\"Till 1\",\"paired\":true,"
                           "\"port\":" + std::to_string(main_pc.port()) + ",\"restaurantName\":\"Trattoria\"}";
  EXPECT_EQ(res.result_int(), 200u);
  EXPECT_EQ(res.body(), view);
  EXPECT_EQ(status(), view);

  // at(0) throws when the main PC saw no request, so the test fails here instead of reading past
  // the end.
  const auto sent = main_pc.requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.target, "/api/v1/devices/pair");
  // deviceName is the COMPUTERNAME set in SetUp. The whole body is compared, so a new or renamed
  // member would show up here.
  EXPECT_EQ(sent.body, "{\"code\":\" ab 12 \",\"deviceName\":\"TILL-9\",\"platform\":\"Linux \u00b7 Vendaro\"}");
  EXPECT_EQ(sent.header("content-type"), "application/json");
  // The station has no token before it is paired, so the header must be absent and not merely
  // empty.
  EXPECT_EQ(sent.header_count("x-device-token"), 0);

  const auto stored = load_pairing(data_.path());
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->pairing.deviceToken, "token-1");
  EXPECT_EQ(stored->pairing.deviceId, "dev-7");

  // The old relay is stopped before the new one opens the same folder. The new one starts with
  // empty memory, so the view it gives can only come from pairing.json.
  relay_.reset();
  relay_ = std::make_unique<test::RunningRelay>(data_.path());
  EXPECT_EQ(status(), view);
}

TEST_F(PairingRoutes, PairReadsTheAnswerLeniently) {
  const auto cert = test::make_cert();
  TlsTestServer main_pc(cert, [](const ServedRequest&) {
    // What must be right is kestaPc and a text token. The rest is optional: a null restaurantName,
    // a numeric kind and a missing name each become an empty string. The status is 201 and there
    // is no content type, and the pairing still succeeds.
    return ServedAnswer{201, {}, R"({"kestaPc":true,"restaurantName":null,"kind":5,"deviceToken":"t"})"};
  });
  ::setenv("COMPUTERNAME", "", 1);
  // No port in the array form either: port comes second, so it is given.
  const auto res = pair(json::array({"127.0.0.1", main_pc.port(), "code", cert.fingerprint}));
  EXPECT_EQ(res.result_int(), 200u);
  EXPECT_NE(res.body().find("\"kind\":\"\",\"name\":\"\",\"paired\":true"), std::string::npos) << res.body();
  EXPECT_NE(res.body().find("\"restaurantName\":\"\""), std::string::npos) << res.body();
  // An empty COMPUTERNAME is sent on as an empty deviceName and does not stop the pairing.
  EXPECT_NE(main_pc.requests().at(0).body.find("\"deviceName\":\"\""), std::string::npos);
}

TEST_F(PairingRoutes, PairFailuresChangeNothing) {
  const auto cert = test::make_cert();
  // The answer the one main PC gives next. The test thread writes it and the server's handler
  // reads it, so both take the mutex.
  ServedAnswer next;
  std::mutex mutex;
  TlsTestServer main_pc(cert, [&](const ServedRequest&) {
    std::lock_guard lock(mutex);
    return next;
  });
  const auto answer_with = [&](ServedAnswer a) {
    std::lock_guard lock(mutex);
    next = std::move(a);
  };
  const std::string port = std::to_string(main_pc.port());
  // Starts from a request that would succeed and overwrites the given members, so each case
  // differs from a good one just where it says. body({}) passes a JSON null, which update() would
  // throw on; the is_object() check turns it into "no changes".
  const auto body = [&](json changes) {
    json b = {{"host", "127.0.0.1"}, {"port", main_pc.port()}, {"code", "123456"}, {"fingerprint", cert.fingerprint}};
    if (changes.is_object()) b.update(changes);
    return b;
  };
  std::string colons;
  // Writes the fingerprint as 32 pairs joined by colons, as many certificate viewers show it:
  // "ab12..." becomes "ab:12:...". The test i ? ":" : "" leaves out the colon before the first
  // pair.
  for (size_t i = 0; i < 64; i += 2) colons += (i ? ":" : "") + cert.fingerprint.substr(i, 2);

  // One row of the table: a request, what the main PC would say to it, and what the relay must
  // answer.
  struct Case {
    const char* what;
    json request;
    // Left empty in rows that are refused for their host or fingerprint, where no answer is
    // needed. The raw member replaces the whole response, which allows status lines such as "2OO",
    // spelled with two letters O.
    ServedAnswer main_pc_answer;
    unsigned status;
    // Compared exactly. The envelope row sends message before code and expects code first: the
    // relay parses the JSON and writes it again with sorted keys instead of copying the bytes.
    std::string body;
  };
  // Shared by the rows with an empty, a numeric and a missing token: the main PC has identified
  // itself, but without a usable key there is nothing to store.
  const std::string key_missing = error_body("KESTA_ERROR", "The main PC did not send a device key.");
  // The first row has both a bad host and a bad fingerprint and expects the host error, which
  // fixes the order of the checks. In "another certificate" the main PC would accept, but the
  // fingerprint belongs to a freshly made certificate, so the connection is refused. Error
  // statuses are passed on with their JSON; a body that is not JSON, or is nested deeper than 128
  // levels, becomes {}. A 200 must then pass two checks in turn, kestaPc first and the token
  // second.
  const Case cases[] = {
      {"bad host and fingerprint", body({{"host", " "}, {"fingerprint", "x"}}), {}, 422,
       error_body("ADDRESS_INVALID", "Type the main PC address, e.g. 192.168.1.10.")},
      {"colons", body({{"fingerprint", colons}}), {}, 422, error_body("FINGERPRINT_INVALID", "Check the main PC first.")},
      {"63 digits", body({{"fingerprint", cert.fingerprint.substr(1)}}), {}, 422,
       error_body("FINGERPRINT_INVALID", "Check the main PC first.")},
      {"empty fingerprint", body({{"fingerprint", ""}}), {}, 422,
       error_body("FINGERPRINT_INVALID", "Check the main PC first.")},
      {"another certificate", body({{"fingerprint", test::make_cert().fingerprint}}), paired_answer(), 502,
       error_body("MAIN_PC_UNREACHABLE",
                  "Cannot reach the main PC at 127.0.0.1:" + port +
                      " (unexpected error: this is not the paired main PC (certificate changed)).")},
      {"envelope", body({}), {400, {}, R"({"error":{"message":"Wrong code","code":"PAIRING_CODE_INVALID"}})"}, 400,
       R"({"error":{"code":"PAIRING_CODE_INVALID","message":"Wrong code"}})"},
      {"html", body({}), {409, {{"Content-Type", "text/html"}}, "<html>busy</html>"}, 409, "{}"},
      // An answer that cannot carry a body is passed on without one.
      {"not modified", body({}), {304, {}, ""}, 304, ""},
      // Copying or writing a value this deep took the whole program down.
      {"nested 100,000 deep", body({}),
       {400, {}, std::string(100'000, '[') + std::string(100'000, ']')}, 400, "{}"},
      {"nested 128 deep", body({}), {400, {}, std::string(128, '[') + std::string(128, ']')}, 400,
       std::string(128, '[') + std::string(128, ']')},
      {"nested 129 deep", body({}), {400, {}, std::string(129, '[') + std::string(129, ']')}, 400, "{}"},
      {"not json", body({}), {200, {}, "paired!"}, 422, error_body("NOT_A_KESTA_CODE", NOT_KESTA)},
      {"kestaPc text", body({}), {200, {}, R"({"kestaPc":"true","deviceToken":"t"})"}, 422,
       error_body("NOT_A_KESTA_CODE", NOT_KESTA)},
      {"kestaPc 1", body({}), {200, {}, R"({"kestaPc":1,"deviceToken":"t"})"}, 422,
       error_body("NOT_A_KESTA_CODE", NOT_KESTA)},
      {"array", body({}), {200, {}, R"([{"kestaPc":true}])"}, 422, error_body("NOT_A_KESTA_CODE", NOT_KESTA)},
      {"empty token", body({}), paired_answer(""), 502, key_missing},
      {"numeric token", body({}), {200, {}, R"({"kestaPc":true,"deviceToken":5})"}, 502, key_missing},
      {"no token", body({}), {200, {}, R"({"kestaPc":true})"}, 502, key_missing},
      // A status HTTP does not define is no answer to pass on.
      {"status 600", body({}), {600, {}, "{}"}, 502, error_body("KESTA_ERROR", "Bad answer.")},
      {"status 2OO", body({}), {.raw = "HTTP/1.1 2OO OK\r\nContent-Length: 2\r\n\r\n{}"}, 502,
       error_body("KESTA_ERROR", "Bad answer.")},
      {"status 000", body({}), {.raw = "HTTP/1.1 000 OK\r\nContent-Length: 2\r\n\r\n{}"}, 502,
       error_body("KESTA_ERROR", "Bad answer.")},
      {"status 101", body({}), {.raw = "HTTP/1.1 101 Switching Protocols\r\n\r\n", .hold_open = true}, 502,
       error_body("KESTA_ERROR", "Bad answer.")},
  };
  // All rows share one relay and one data folder, so a row that stored something would also upset
  // the rows after it. The answer is set before the request goes out, since the handler reads it
  // as soon as the relay asks.
  for (const auto& c : cases) {
    answer_with(c.main_pc_answer);
    const auto res = pair(c.request);
    EXPECT_EQ(res.result_int(), c.status) << c.what;
    EXPECT_EQ(res.body(), c.body) << c.what;
    // Holds even for the 304 row, whose body is empty.
    EXPECT_EQ(res[boost::beast::http::field::content_type], "application/json") << c.what;
    EXPECT_FALSE(file_exists()) << c.what;
    EXPECT_EQ(status(), "{\"paired\":false}") << c.what;
  }

  // Nothing listens on 7443 here.
  json no_port = body({});
  // Removed and not set to null, because a missing port means 7443 while a null one is refused as
  // a bad body.
  no_port.erase("port");
  const auto refused = pair(no_port);
  EXPECT_EQ(refused.result_int(), 502u);
  EXPECT_NE(refused.body().find("\"Cannot reach the main PC at 127.0.0.1:7443 ("), std::string::npos)
      << refused.body();

  // The store refuses: a folder stands where pairing.tmp goes.
  answer_with(paired_answer());
  // Opening a folder for writing fails on Linux with EISDIR, 21, which is the reason quoted in the
  // message below.
  std::filesystem::create_directory(data_.path() / "pairing.tmp");
  const auto unsaved = pair(body({}));
  EXPECT_EQ(unsaved.result_int(), 500u);
  EXPECT_EQ(unsaved.body(), error_body("KESTA_SAVE_FAILED",
                                       "The pairing could not be saved on this PC: Is a directory (os error 21)."));
  // The main PC had already handed out a token by then. The relay still reports unpaired, since a
  // pairing that is not on disk would be gone after a restart.
  EXPECT_EQ(status(), "{\"paired\":false}");
}

TEST_F(PairingRoutes, PairingAgainReplacesTheOldPairingOnlyOnSuccess) {
  const auto first_cert = test::make_cert();
  const auto second_cert = test::make_cert();
  // The token names the main PC that issued it, so the stored file shows at the end which pairing
  // won.
  TlsTestServer first(first_cert, [](const ServedRequest&) { return paired_answer("first"); });
  TlsTestServer second(second_cert, [](const ServedRequest&) { return paired_answer("second"); });
  ASSERT_EQ(pair({{"host", "127.0.0.1"}, {"port", first.port()}, {"code", "1"}, {"fingerprint", first_cert.fingerprint}})
                .result_int(),
            200u);
  const std::string first_view = status();
  // Keeps the file's bytes, not just its parsed content, so that a rewrite with a newly sealed
  // token would be noticed as well.
  const std::string first_file = [&] {
    std::ifstream in(data_.path() / "pairing.json");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  // A failing attempt (wrong fingerprint for the second main PC).
  EXPECT_EQ(pair({{"host", "127.0.0.1"}, {"port", second.port()}, {"code", "2"}, {"fingerprint", first_cert.fingerprint}})
                .result_int(),
            502u);
  EXPECT_EQ(status(), first_view);
  std::ifstream in(data_.path() / "pairing.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), first_file);
  // A probe while paired changes nothing either.
  EXPECT_EQ(probe({{"host", "127.0.0.1"}, {"port", second.port()}}).result_int(), 200u);
  EXPECT_EQ(status(), first_view);

  const auto res =
      pair({{"host", "127.0.0.1"}, {"port", second.port()}, {"code", "2"}, {"fingerprint", second_cert.fingerprint}});
  EXPECT_EQ(res.result_int(), 200u);
  // The answer to the pair request and the view the relay serves afterwards must be the same text.
  EXPECT_EQ(status(), res.body());
  EXPECT_EQ(load_pairing(data_.path())->pairing.deviceToken, "second");
}

TEST_F(PairingRoutes, OverlappingPairingsRunOneAfterTheOther) {
  const auto slow_cert = test::make_cert();
  const auto fast_cert = test::make_cert();
  // Written by the two servers' handlers and read by the test thread, hence atomic. If the fast
  // main PC were not asked at all, its time would stay 0 and the comparison at the end would fail.
  std::atomic<long long> slow_answered_at{0}, fast_asked_at{0};
  // Uses the steady clock, so a change of the system time during the test cannot reverse the
  // order.
  const auto now_ms = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  // slow_asked tells the test that the first pairing has reached its main PC. fast_asked ends the
  // slow handler's wait early if the second pairing gets through meanwhile.
  std::promise<void> slow_asked, fast_asked;
  // Setting a promise twice throws, so the flags keep a repeated request from breaking the
  // handler.
  std::once_flag slow_once, fast_once;
  auto fast_asked_seen = fast_asked.get_future();
  // The slow main PC answers only after the second pairing has had ample time
  // to reach the other one, or as soon as it does (when the two overlap).
  TlsTestServer slow(slow_cert, [&](const ServedRequest&) {
    std::call_once(slow_once, [&] { slow_asked.set_value(); });
    // Run in turn, the wait expires: asked at 1000 ms, the slow one answers at 2500 and the fast
    // one is asked after that. If they overlapped, the fast one would be asked at, say, 1020 and
    // the slow one would answer just afterwards, giving an earlier time for fast than for slow.
    fast_asked_seen.wait_for(1500ms);
    slow_answered_at = now_ms();
    return paired_answer("slow");
  });
  TlsTestServer fast(fast_cert, [&](const ServedRequest&) {
    // The time is stored before the promise is set, so it is in place by the time the slow handler
    // wakes up and records its own.
    fast_asked_at = now_ms();
    std::call_once(fast_once, [&] { fast_asked.set_value(); });
    return paired_answer("fast");
  });
  auto first = std::async(std::launch::async, [&] {
    return pair({{"host", "127.0.0.1"}, {"port", slow.port()}, {"code", "1"}, {"fingerprint", slow_cert.fingerprint}});
  });
  // Without this wait the second request might arrive first, and the order checked below would
  // mean nothing.
  slow_asked.get_future().wait();  // the first pairing is under way
  auto second = std::async(std::launch::async, [&] {
    return pair({{"host", "127.0.0.1"}, {"port", fast.port()}, {"code", "2"}, {"fingerprint", fast_cert.fingerprint}});
  });
  EXPECT_EQ(first.get().result_int(), 200u);
  EXPECT_EQ(second.get().result_int(), 200u);
  EXPECT_GE(fast_asked_at.load(), slow_answered_at.load());
  // The second pairing ran last, so it must be the one left on disk and in memory.
  EXPECT_EQ(load_pairing(data_.path())->pairing.fingerprint, fast_cert.fingerprint);
  EXPECT_NE(status().find(fast_cert.fingerprint), std::string::npos);
}

// pairing.json cannot be removed: the forget fails and says why, and the
// station stays paired in memory, on disk and after a restart; once the file
// is free the forget goes through.
TEST_F(PairingRoutes, ForgetThatCannotRemoveTheFileKeepsThePairing) {
  const auto cert = test::make_cert();
  TlsTestServer main_pc(cert, [](const ServedRequest&) { return paired_answer(); });
  ASSERT_EQ(pair({{"host", "127.0.0.1"}, {"port", main_pc.port()}, {"code", "1"}, {"fingerprint", cert.fingerprint}})
                .result_int(),
            200u);
  // The reference for all later checks: what memory, disk and a restarted relay show must equal
  // this text.
  const std::string paired_view = status();
  ASSERT_NE(paired_view.find("\"paired\":true"), std::string::npos) << paired_view;
  {
    // The file is held for the length of this block and released at its end, which lets the second
    // forget succeed. Making it read-only would not do, since removing a file depends on the
    // rights of its folder.
    test::ImmutableFile held(data_.path() / "pairing.json");
    if (!held) GTEST_SKIP() << "this file system or process cannot mark a file immutable";
    const auto refused = post("/kesta/forget", "{}");
    EXPECT_EQ(refused.result_int(), 500u);
    // EPERM, 1 on Linux, is what removing an immutable file gives.
    EXPECT_EQ(refused.body(), error_body("KESTA_SAVE_FAILED", "The pairing could not be removed from this PC: "
                                                              "Operation not permitted (os error 1)."));
    EXPECT_EQ(status(), paired_view);
    const auto on_disk = load_pairing(data_.path());
    ASSERT_NE(on_disk, nullptr);
    // Builds the view from the file the same way the route does, so the two can be compared as
    // text.
    EXPECT_EQ(pairing_view(&on_disk->pairing).dump(), paired_view);
    // Restarted while the file is still held, which shows that the failed forget left a file that
    // loads.
    relay_.reset();
    relay_ = std::make_unique<test::RunningRelay>(data_.path());
    EXPECT_EQ(status(), paired_view);
  }
  // Goes to the restarted relay, which knows the pairing from the file alone.
  const auto forgot = post("/kesta/forget", "{}");
  EXPECT_EQ(forgot.result_int(), 200u);
  EXPECT_EQ(forgot.body(), R"({"paired":false})");
  EXPECT_FALSE(file_exists());
  EXPECT_EQ(status(), R"({"paired":false})");
}

}  // namespace
}  // namespace vendaro::pairing
