// Rediscovery: the gate on loopback (no candidates), the scan against
// stand-ins on loopback addresses, and whole runs on a private network of
// veth pairs inside this test's own namespace.
#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <stdexcept>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "forwarding/station.h"
#include "pairing/rediscovery.h"
#include "pairing/pairing_state.h"
#include "pairing/current_pairing.h"
#include "pairing/status_routes.h"
#include "support/descriptor_limit.h"
#include "support/eventually.h"
#include "support/files.h"
#include "support/http_client.h"
#include "support/main_pc_stand_in.h"
#include "support/run_async.h"
#include "support/slow_build.h"

namespace {

using namespace vendaro;
using namespace vendaro::test;
using namespace std::chrono_literals;
using boost::beast::http::verb;

std::optional<std::chrono::steady_clock::time_point> last_rescan(pairing::PairingState& state) {
  return run_async([&state]() -> boost::asio::awaitable<std::optional<std::chrono::steady_clock::time_point>> {
    auto guard = co_await state.last_rescan.lock();
    co_return *guard;
  }());
}

bool rediscover(const std::shared_ptr<pairing::PairingState>& state, bool force) {
  return run_async(pairing::rediscover_main_pc(state, force));
}

TEST(RediscoveryGate, UnpairedRunsFindNothingAndLeaveTheTimeAlone) {
  Station station;
  EXPECT_FALSE(rediscover(station.relay.pairing(), true));
  EXPECT_FALSE(last_rescan(*station.relay.pairing()));
  auto res = http_request(station.relay.port(), verb::post, "/kesta/find", {{"Content-Type", "application/json"}}, "{}");
  EXPECT_EQ(res.result_int(), 503u);
  EXPECT_EQ(res.body(), R"({"error":{"code":"KESTA_NOT_PAIRED","message":"This PC is not paired with the main PC yet."}})");
}

TEST(RediscoveryGate, EmptyCandidateListStillCountsAsAScan) {
  ManualClock clock;
  auto options = without_adapters();
  options.rescan.clock = [&clock] { return clock.now(); };
  Station station(options);
  station.install(pairing_for(make_cert(), {"10.9.9.9"}, 7443), false);
  auto state = station.relay.pairing();

  EXPECT_FALSE(rediscover(state, false));  // first run: no last scan yet
  EXPECT_EQ(last_rescan(*state), clock.now());
  const auto first = clock.now();

  clock.offset = 59'900ms;
  EXPECT_FALSE(rediscover(state, false));
  EXPECT_EQ(last_rescan(*state), first);  // skipped: not extended

  clock.offset = 60s;
  EXPECT_FALSE(rediscover(state, false));
  EXPECT_EQ(last_rescan(*state), clock.now());

  clock.offset = 61s;
  EXPECT_FALSE(rediscover(state, true));  // forced: scans at once
  EXPECT_EQ(last_rescan(*state), clock.now());

  clock.offset = 0s;  // a clock reading earlier than the last scan counts as no time
  EXPECT_FALSE(rediscover(state, false));
  EXPECT_EQ(last_rescan(*state), clock.base + 61s);
}

TEST(Scan, FirstPassingCandidateWinsAndOthersFail) {
  const auto cert = make_cert();
  const std::vector<std::string> hosts{"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
  const auto port = common_free_port(hosts);
  MainPcStandIn impostor(make_cert(), {}, hosts[1], port);
  UnansweredListener silent(hosts[2], port);
  MainPcStandIn main_pc(cert, {}, hosts[3], port);
  // hosts[0] refuses.
  auto found = run_async(pairing::scan_for_main_pc(hosts, port, cert.fingerprint, 200ms));
  EXPECT_EQ(found, std::optional<std::string>("127.0.0.5"));
  EXPECT_EQ(main_pc.requests().size(), 0u);  // a probe sends nothing

  EXPECT_FALSE(run_async(pairing::scan_for_main_pc({hosts[0], hosts[1], hosts[2]}, port, cert.fingerprint, 200ms)));
  EXPECT_FALSE(run_async(pairing::scan_for_main_pc({}, port, cert.fingerprint)));
}

TEST(Scan, UpperCaseFingerprintMatches) {
  const auto cert = make_cert();
  MainPcStandIn main_pc(cert, {});
  EXPECT_TRUE(run_async(pairing::probe_pinned("127.0.0.1", main_pc.port(), upper_case(cert.fingerprint), 700ms)));
  EXPECT_FALSE(run_async(pairing::probe_pinned("127.0.0.1", main_pc.port(), make_cert().fingerprint, 700ms)));
}

// 48 candidates that never finish a handshake hold every probe slot: the
// 49th starts only when one of them gives up.
TEST(Scan, AtMost48ProbesAtOnce) {
  const auto cert = make_cert();
  std::vector<std::string> hosts;
  for (int i = 1; i <= 49; ++i) hosts.push_back("127.0.1." + std::to_string(i));
  const auto port = common_free_port(hosts);
  std::vector<int> stalled;
  for (int i = 0; i < 48; ++i) {
    // Listening but never accepting: the TCP connection completes, TLS never.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, hosts[i].c_str(), &addr.sin_addr);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 8), 0);
    stalled.push_back(fd);
  }
  MainPcStandIn main_pc(cert, {}, hosts[48], port);

  // A handshake limit that the 49th's real handshake meets on a loaded machine.
  const auto limit = stretched(std::chrono::milliseconds(500ms));
  const auto batch = 4 * limit;  // the handshake limit of the first batch
  const auto start = std::chrono::steady_clock::now();
  auto found = run_async(pairing::scan_for_main_pc(hosts, port, cert.fingerprint, limit));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(found, std::optional<std::string>(hosts[48]));
  EXPECT_GE(took, batch);
  EXPECT_LT(took, 2 * batch + 3s);  // not one batch after another

  // With the main PC first, the scan ends as soon as it answers and abandons
  // the rest: well before their 4 x 2.5 s handshake limit.
  std::rotate(hosts.begin(), hosts.begin() + 48, hosts.end());
  const auto again = std::chrono::steady_clock::now();
  EXPECT_EQ(run_async(pairing::scan_for_main_pc(hosts, port, cert.fingerprint, 2500ms)),
            std::optional<std::string>(hosts[0]));
  EXPECT_LT(std::chrono::steady_clock::now() - again, 5s);
  for (int fd : stalled) ::close(fd);
}

// A private network of this test's own: the station at 10.77.0.2/24 on v0,
// and the main PC at its new address 10.77.0.50/24 on the veth peer v1, in a
// second namespace of its own (another host on the link).
struct PrivateNetwork : ::testing::Test {
  static constexpr const char* STATION = "10.77.0.2";
  static constexpr const char* MAIN_PC = "10.77.0.50";

  void SetUp() override {
    // A thread moves into a new namespace; its handle keeps it after the thread ends.
    std::thread([this] {
      if (::unshare(CLONE_NEWNET) == 0) peer_ns_ = ::open("/proc/thread-self/ns/net", O_RDONLY);
    }).join();
    ASSERT_GE(peer_ns_, 0);
    const std::string peer = "nsenter --net=/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(peer_ns_);
    // Only inside the namespace of namespace_main.cpp, which has no other link.
    ASSERT_EQ(std::system(("ip link add v0 type veth peer name v1 && ip link set v1 netns /proc/" +
                           std::to_string(::getpid()) + "/fd/" + std::to_string(peer_ns_) +
                           " && ip addr add 10.77.0.2/24 dev v0 && ip link set v0 up && " + peer +
                           " sh -c 'ip link set lo up && ip addr add 10.77.0.50/24 dev v1 && ip link set v1 up'")
                              .c_str()),
              0);
    // The adapter listing must see v0 running before a scan.
    for (int i = 0; i < 200; ++i) {
      bool running = false;
      for (const auto& a : platform::list_adapter_addresses()) running |= a.address == STATION && a.usable;
      if (running) break;
      std::this_thread::sleep_for(10ms);
    }
  }
  void TearDown() override {
    (void)std::system("ip link del v0 2>/dev/null");
    if (peer_ns_ >= 0) ::close(peer_ns_);
  }

  // The main PC, listening in the peer's namespace (on the port of the first
  // one started).
  std::unique_ptr<MainPcStandIn> start_main_pc(MainPcStandIn::Handler handler = {},
                                               const std::string& address = MAIN_PC) {
    std::unique_ptr<MainPcStandIn> main_pc;
    std::thread([&] {
      if (::setns(peer_ns_, CLONE_NEWNET) != 0) return;
      if (port == 0) port = common_free_port({address});
      main_pc = std::make_unique<MainPcStandIn>(cert, handler, address, port);
    }).join();
    if (!main_pc) throw std::runtime_error("main PC did not start in its namespace");
    return main_pc;
  }

  // Runs a shell command in the main PC's namespace.
  int in_peer(const std::string& command) const {
    return std::system(("nsenter --net=/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(peer_ns_) +
                        " sh -c '" + command + "'")
                           .c_str());
  }

  int peer_ns_ = -1;
  const TestCert cert = make_cert();
  std::uint16_t port = 0;
  ManualClock clock;
  // Whether this namespace has a neighbour entry for a 10.77.0.x address
  // other than the main PC's: a probe has sent to an absent host.
  static bool probing_absent_hosts() {
    std::ifstream arp("/proc/net/arp");
    std::string line;
    std::getline(arp, line);  // heading
    while (std::getline(arp, line)) {
      std::string address = line.substr(0, line.find(' '));
      if (address.rfind("10.77.0.", 0) == 0 && address != MAIN_PC) return true;
    }
    return false;
  }

  relay::RelayOptions real_adapters() {
    relay::RelayOptions options;  // the platform's adapter listing
    options.rescan.clock = [this] { return clock.now(); };
    return options;
  }
};

TEST_F(PrivateNetwork, MainPcFoundAtANewAddressMovesToTheFrontAndForwardingRetries) {
  auto main_pc_owner = start_main_pc([](const ServedRequest&) {
    ServedAnswer a;
    a.body = "moved";
    return a;
  });
  auto& main_pc = *main_pc_owner;
  Station station(real_adapters());
  auto old = station.install(pairing_for(cert, {"10.77.0.60", "10.77.0.61"}, port), true,
                             {std::chrono::milliseconds(300)});

  auto res = http_request(station.relay.port(), verb::get, "/api/v1/orders?status=open");
  EXPECT_EQ(res.result_int(), 200u);
  EXPECT_EQ(res.body(), "moved");

  auto now = station.slot();
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now, old);
  EXPECT_NE(now->client, old->client);
  EXPECT_EQ(now->pairing.hosts, (std::vector<std::string>{MAIN_PC, "10.77.0.60", "10.77.0.61"}));
  EXPECT_EQ(now->pairing.deviceToken, old->pairing.deviceToken);
  EXPECT_EQ(now->preferred_host.load(), 0u);
  EXPECT_EQ(station.stored().hosts, now->pairing.hosts);
  ASSERT_EQ(main_pc.requests().size(), 1u);
  EXPECT_EQ(main_pc.requests()[0].target, "/api/v1/orders?status=open");
  EXPECT_EQ(main_pc.requests()[0].header("x-device-token"), old->pairing.deviceToken);

  // A second unforced run right after is skipped by the cool-down.
  const int handshakes = main_pc.handshakes();
  EXPECT_FALSE(rediscover(station.relay.pairing(), false));
  EXPECT_EQ(main_pc.handshakes(), handshakes);
}

TEST_F(PrivateNetwork, FindAtTheSameAddressRewritesButReportsNotFound) {
  auto main_pc_owner = start_main_pc();
  auto& main_pc = *main_pc_owner;
  Station station(real_adapters());
  auto old = station.install(pairing_for(cert, {MAIN_PC, "10.77.0.60"}, port));
  old->preferred_host = 1;
  std::filesystem::remove(station.dir.path() / "pairing.json");

  auto res = http_request(station.relay.port(), verb::post, "/kesta/find", {{"Content-Type", "application/json"}}, "{}");
  EXPECT_EQ(res.result_int(), 200u);
  EXPECT_EQ(res.body(), R"({"fingerprint":")" + cert.fingerprint +
                            R"(","found":false,"hosts":["10.77.0.50","10.77.0.60"],"kind":"cashier","name":"Till 1",)"
                            R"("paired":true,"port":)" + std::to_string(port) + R"(,"restaurantName":"Trattoria"})");
  auto now = station.slot();
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now, old);
  EXPECT_NE(now->client, old->client);
  EXPECT_EQ(now->preferred_host.load(), 0u);
  ASSERT_TRUE(station.file_exists());
  EXPECT_EQ(station.stored().hosts, (std::vector<std::string>{MAIN_PC, "10.77.0.60"}));
  EXPECT_TRUE(eventually([&] { return main_pc.handshakes() == 1; }));
}

TEST_F(PrivateNetwork, CoolDownSkipsUnforcedRunsFor60SecondsButNotFind) {
  auto main_pc_owner = start_main_pc();
  auto& main_pc = *main_pc_owner;
  Station station(real_adapters());
  station.install(pairing_for(cert, {MAIN_PC}, port));
  auto state = station.relay.pairing();

  EXPECT_FALSE(rediscover(state, false));  // found where it stood first
  EXPECT_TRUE(eventually([&] { return main_pc.handshakes() == 1; }));

  clock.offset = 59'900ms;
  EXPECT_FALSE(rediscover(state, false));
  EXPECT_EQ(main_pc.handshakes(), 1);  // no scan

  clock.offset = 60s;
  EXPECT_FALSE(rediscover(state, false));
  EXPECT_TRUE(eventually([&] { return main_pc.handshakes() == 2; }));

  clock.offset = 61s;  // one second after the last scan
  auto res = http_request(station.relay.port(), verb::post, "/kesta/find", {{"Content-Type", "application/json"}}, "{}");
  EXPECT_EQ(res.result_int(), 200u);
  EXPECT_NE(res.body().find(R"("found":false)"), std::string::npos);
  EXPECT_TRUE(eventually([&] { return main_pc.handshakes() == 3; }));
}

TEST_F(PrivateNetwork, PairingForgottenDuringTheScanStaysForgotten) {
  auto main_pc_owner = start_main_pc();
  auto& main_pc = *main_pc_owner;
  Station station(real_adapters());
  station.install(pairing_for(cert, {"10.77.0.60"}, port));

  auto finding = std::async(std::launch::async, [&] {
    return http_request(station.relay.port(), verb::post, "/kesta/find", {{"Content-Type", "application/json"}}, "{}");
  });
  // The first 48 candidates hold the scan for 700 ms before 10.77.0.50 is
  // probed; forget once the probes are out (a fixed pause let a loaded machine
  // forget before the find had even started).
  ASSERT_TRUE(eventually(probing_absent_hosts, 10s));
  auto forgot = http_request(station.relay.port(), verb::post, "/kesta/forget");
  EXPECT_EQ(forgot.body(), R"({"paired":false})");
  auto res = finding.get();
  EXPECT_EQ(res.result_int(), 200u);
  EXPECT_EQ(res.body(), R"({"found":false,"paired":false})");
  // It was found, too late; the probe may hang up before the main PC has
  // taken its last handshake message.
  EXPECT_TRUE(eventually([&] { return main_pc.handshakes() == 1; }));
  EXPECT_EQ(station.slot(), nullptr);
  EXPECT_FALSE(station.file_exists());
}

// The user forgets while a rescan that found the main PC waits for write
// access behind a forward in flight: the forget comes second and wins, on
// disk as in memory.
TEST_F(PrivateNetwork, ForgetQueuedBehindAFoundRescanStaysForgotten) {
  auto main_pc_owner = start_main_pc();
  Station station(real_adapters());
  station.install(pairing_for(cert, {"10.77.0.60"}, port));
  auto state = station.relay.pairing();

  HeldForward forward(state);
  auto finding = std::async(std::launch::async, [&] {
    return http_request(station.relay.port(), verb::post, "/kesta/find", {{"Content-Type", "application/json"}}, "{}");
  });
  ASSERT_TRUE(writers_waiting(*state, 1));  // the rescan found it
  auto forgetting = std::async(std::launch::async, [&] {
    return http_request(station.relay.port(), verb::post, "/kesta/forget").body();
  });
  ASSERT_TRUE(writers_waiting(*state, 2));
  forward.release();

  EXPECT_EQ(finding.get().result_int(), 200u);
  EXPECT_EQ(forgetting.get(), R"({"paired":false})");
  EXPECT_EQ(station.slot(), nullptr);
  EXPECT_FALSE(station.file_exists());
  EXPECT_EQ(station.view_on_disk(), station.view_answered());
}

// A new pairing made while a rescan for the old one is out: whichever of the
// two gets write access first, the new pairing ends up in memory and in
// pairing.json, and the old main PC's address never joins it.
TEST_F(PrivateNetwork, RescanNeverOverwritesANewPairing) {
  auto main_pc_owner = start_main_pc();
  const auto new_cert = make_cert({.serial = 2});
  MainPcStandIn new_main_pc(new_cert, [](const ServedRequest&) {
    return ServedAnswer{200, {{"Content-Type", "application/json"}},
                        R"({"kestaPc":true,"deviceId":"device-2","kind":"cashier","name":"Till 2",)"
                        R"("restaurantName":"Trattoria","deviceToken":"token-2"})"};
  });
  for (const bool rescan_first : {true, false}) {
    SCOPED_TRACE(rescan_first ? "rescan waits first" : "pairing waits first");
    Station station(real_adapters());
    station.install(pairing_for(cert, {"10.77.0.60"}, port));
    auto state = station.relay.pairing();

    HeldForward forward(state);
    auto finding = std::async(std::launch::async, [&] {
      return http_request(station.relay.port(), verb::post, "/kesta/find", {{"Content-Type", "application/json"}},
                          "{}");
    });
    // The scan is out (and has read the pairing it looks for) before the
    // pairing queues, or has found the main PC and waits.
    if (rescan_first) ASSERT_TRUE(writers_waiting(*state, 1));
    else ASSERT_TRUE(eventually(probing_absent_hosts, 10s));
    auto pairing =
        std::async(std::launch::async, [&] { return station.pair(new_main_pc.port(), new_cert.fingerprint); });
    ASSERT_TRUE(writers_waiting(*state, rescan_first ? 2 : 1));
    if (!rescan_first) ASSERT_TRUE(writers_waiting(*state, 2));  // the rescan found it
    forward.release();

    EXPECT_EQ(pairing.get(), 200u);
    EXPECT_EQ(finding.get().result_int(), 200u);
    ASSERT_NE(station.slot(), nullptr);
    EXPECT_EQ(station.slot()->pairing.deviceId, "device-2");
    EXPECT_EQ(station.slot()->pairing.hosts, std::vector<std::string>{"127.0.0.1"});
    ASSERT_TRUE(station.file_exists());
    EXPECT_EQ(station.stored().deviceId, "device-2");
    EXPECT_EQ(station.view_on_disk(), station.view_answered());
  }
}

// Two finds at once: the second waits for the first, sees the main PC
// already moved and reports it found without a scan of its own.
TEST_F(PrivateNetwork, ARunThatWaitedBehindAMoveCountsAsFound) {
  auto main_pc_owner = start_main_pc();
  auto& main_pc = *main_pc_owner;
  Station station(real_adapters());
  station.install(pairing_for(cert, {"10.77.0.60"}, port));
  const auto find = [&] {
    return http_request(station.relay.port(), verb::post, "/kesta/find", {{"Content-Type", "application/json"}}, "{}");
  };
  auto first = std::async(std::launch::async, find);
  auto second = std::async(std::launch::async, find);
  for (auto* res : {&first, &second}) {
    auto answer = res->get();
    EXPECT_EQ(answer.result_int(), 200u);
    EXPECT_NE(answer.body().find(R"("found":true,"hosts":["10.77.0.50","10.77.0.60"])"), std::string::npos)
        << answer.body();
  }
  EXPECT_TRUE(eventually([&] { return main_pc.handshakes() == 1; }));
}

// The caller of a find hangs up during the scan: the run stops where it was,
// probes abandoned, nothing installed and no scan end recorded.
TEST_F(PrivateNetwork, AbandonedRunLeavesEverythingAsItWas) {
  auto main_pc_owner = start_main_pc();
  auto& main_pc = *main_pc_owner;
  Station station(real_adapters());
  auto old = station.install(pairing_for(cert, {"10.77.0.60"}, port));
  {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), station.relay.port()});
    const std::string request = "POST /kesta/find HTTP/1.1\r\nHost: 127.0.0.1:" +
                                std::to_string(station.relay.port()) + "\r\nContent-Length: 0\r\n\r\n";
    boost::asio::write(socket, boost::asio::buffer(request));
    // Hang up as soon as the probes are out: the kernel is asking the network
    // for the first absent candidates (a slow machine must not eat up the
    // 700 ms before 10.77.0.50 would be probed).
    ASSERT_TRUE(eventually(probing_absent_hosts, 10s));
  }
  std::this_thread::sleep_for(1500ms);  // long past the point 10.77.0.50 would have been probed
  EXPECT_EQ(main_pc.handshakes(), 0);
  EXPECT_EQ(station.slot(), old);
  EXPECT_FALSE(last_rescan(*station.relay.pairing()));
}

// The new order cannot be saved: one line on standard error, and the order
// is used in memory all the same.
TEST_F(PrivateNetwork, UnsavableNewAddressIsStillInstalled) {
  auto main_pc_owner = start_main_pc();
  Station station(real_adapters());
  station.install(pairing_for(cert, {"10.77.0.60"}, port));
  // The data folder becomes a file: nothing can be written into it.
  std::filesystem::remove_all(station.dir.path());
  { std::ofstream(station.dir.path()) << "not a folder"; }

  ::testing::internal::CaptureStderr();
  auto res = http_request(station.relay.port(), verb::post, "/kesta/find", {{"Content-Type", "application/json"}}, "{}");
  const std::string err = ::testing::internal::GetCapturedStderr();
  std::filesystem::remove(station.dir.path());
  std::filesystem::create_directory(station.dir.path());

  EXPECT_NE(res.body().find(R"("found":true,"hosts":["10.77.0.50","10.77.0.60"])"), std::string::npos) << res.body();
  EXPECT_EQ(err.rfind("Vendaro: the new main PC address could not be saved: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  ASSERT_NE(station.slot(), nullptr);
  EXPECT_EQ(station.slot()->pairing.hosts.front(), MAIN_PC);
}

// A rescan whose save failed says so, in its answer and in the status, until
// a later rescan saves the new order.
TEST_F(PrivateNetwork, ARescanThatCouldNotSaveSaysSoUntilALaterOneSaves) {
  auto main_pc_owner = start_main_pc();
  Station station(real_adapters());
  station.install(pairing_for(cert, {"10.77.0.60"}, port));
  const auto find = [&] {
    return http_request(station.relay.port(), verb::post, "/kesta/find", {{"Content-Type", "application/json"}}, "{}");
  };
  {
    ImmutableFile held(station.dir.path() / "pairing.json");
    if (!held) GTEST_SKIP() << "this file system or process cannot mark a file immutable";
    ::testing::internal::CaptureStderr();
    auto res = find();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(res.result_int(), 200u);
    const auto answer = nlohmann::json::parse(res.body());
    EXPECT_EQ(answer.value("found", false), true) << res.body();
    EXPECT_EQ(answer["hosts"], (nlohmann::json{MAIN_PC, "10.77.0.60"})) << res.body();
    ASSERT_TRUE(answer.contains("saveError")) << res.body();
    const std::string why = answer["saveError"];
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(err, "Vendaro: the new main PC address could not be saved: " + why + "\n");
    auto status_view = answer;
    status_view.erase("found");
    EXPECT_EQ(station.view_answered(), status_view.dump());
    EXPECT_EQ(station.stored().hosts, (std::vector<std::string>{"10.77.0.60"}));
  }
  // The file can be written again: the next find saves, and nothing is
  // said about a failure any more.
  auto res = find();
  EXPECT_EQ(res.result_int(), 200u);
  EXPECT_EQ(res.body().find("saveError"), std::string::npos) << res.body();
  EXPECT_EQ(station.stored().hosts, (std::vector<std::string>{MAIN_PC, "10.77.0.60"}));
  EXPECT_EQ(station.view_answered(), station.view_on_disk());
}

// The main PC is found, but no client can be built for the new order (here:
// no descriptor left): the working pairing stays installed, its file as it was.
TEST(MoveHostFirst, AClientThatCannotBeBuiltKeepsTheWorkingPairing) {
#if __has_feature(address_sanitizer)
  // With no descriptor left UndefinedBehaviorSanitizer's type checks fail
  // too: they read memory through a pipe.
  GTEST_SKIP() << "needs a process with no descriptor left, which the type checks cannot run in";
#endif
  const auto cert = make_cert();
  Station station;
  auto working = station.install(pairing_for(cert, {"10.77.0.60"}, 7443));
  const std::string on_disk = station.view_on_disk();
  (void)thread_context();  // its descriptors made before none are left
  pairing::MovedHost moved;
  ::testing::internal::CaptureStderr();
  {
    const int lowest_free = ::dup(0);
    ASSERT_GE(lowest_free, 0);
    ::close(lowest_free);
    // Every descriptor below the lowest free one is taken: none can be made.
    LowDescriptorLimit none_left(static_cast<rlim_t>(lowest_free));
    moved = run_async(pairing::move_host_first(station.relay.pairing(), working, "10.77.0.50"));
  }
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(moved.applied);
  EXPECT_EQ(moved.current, working);
  EXPECT_EQ(station.slot(), working);
  ASSERT_NE(station.slot(), nullptr);
  EXPECT_EQ(station.slot()->pairing.hosts, (std::vector<std::string>{"10.77.0.60"}));
  EXPECT_EQ(station.view_on_disk(), on_disk);
  EXPECT_EQ(station.view_answered(), on_disk);
}

// The main PC takes a new address without closing its connections (a restart
// with a new address from DHCP): the old address becomes a black hole for the
// pooled connection. The next request must not wait out the whole-request
// limit: the connection fails once its data stays unacknowledged, the rescan
// finds the new address and the request is answered from there.
TEST_F(PrivateNetwork, MainPcThatMovedWithoutClosingIsReachedAgainSoon) {
  auto before = start_main_pc([](const ServedRequest&) { return ServedAnswer{.body = "old address"}; });
  Station station(real_adapters());
  station.install(pairing_for(cert, {MAIN_PC}, port));
  auto res = http_request(station.relay.port(), verb::get, "/api/v1/menu");
  ASSERT_EQ(res.body(), "old address");

  // Deleted first: deleting a primary address takes its secondaries along.
  constexpr const char* MOVED = "10.77.0.30";
  ASSERT_EQ(in_peer("ip addr del 10.77.0.50/24 dev v1 && ip addr add 10.77.0.30/24 dev v1"), 0);
  auto after = start_main_pc([](const ServedRequest&) { return ServedAnswer{.body = "new address"}; }, MOVED);

  const auto started = std::chrono::steady_clock::now();
  res = http_request(station.relay.port(), verb::get, "/api/v1/menu");
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(res.result_int(), 200u) << res.body();
  EXPECT_EQ(res.body(), "new address");
  EXPECT_LT(took, 15s);
  ASSERT_NE(station.slot(), nullptr);
  EXPECT_EQ(station.slot()->pairing.hosts.front(), MOVED);
  EXPECT_EQ(before->requests().size(), 1u);
}

}  // namespace
