// The main PC's refusal of this station's device token ends the pairing,
// but never a pairing made since, and not only while the caller waits.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "forwarding/station.h"
#include "pairing/pairing_store.h"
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

ServedAnswer answer(unsigned status, std::string body, bool cut = false) {
  ServedAnswer a;
  a.status = status;
  a.body = std::move(body);
  a.cut_body = cut;
  return a;
}

// A blocking pool of one thread, kept busy until freed.
struct BusyPool {
  BusyPool() {
    pool->submit([done = done.get_future().share()] { done.wait(); });
  }
  ~BusyPool() { free(); }
  void free() {
    if (!freed.exchange(true)) done.set_value();
  }
  std::shared_ptr<relay::BlockingPool> pool = std::make_shared<relay::BlockingPool>(1);
  std::promise<void> done;
  std::atomic<bool> freed{false};
};

TEST(DeviceNotPaired, OnlyA401CarryingTheMarkerEndsThePairing) {
  struct Case {
    const char* what;
    ServedAnswer answer;
    bool clears;
  };
  const Case cases[] = {
      {"marker as error code", answer(401, R"({"error":{"code":"DEVICE_NOT_PAIRED","message":"x"}})"), true},
      {"body is the bare marker", answer(401, "DEVICE_NOT_PAIRED"), true},
      {"401 without the marker", answer(401, R"({"error":{"code":"UNAUTHORIZED"}})"), false},
      {"403 with the marker", answer(403, "DEVICE_NOT_PAIRED"), false},
      {"200 with the marker", answer(200, "DEVICE_NOT_PAIRED"), false},
      {"marker in lower case", answer(401, "device_not_paired"), false},
      {"marker cut short", answer(401, "DEVICE_NOT_PAIRE"), false},
      {"401 whose body failed", answer(401, std::string(400, ' ') + "DEVICE_NOT_PAIRED" + std::string(400, ' '), true),
       false},
  };
  const auto cert = make_cert();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MainPcStandIn main_pc(cert, [&](const ServedRequest&) { return c.answer; });
    Station station;
    station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));
    auto res = http_request(station.relay.port(), verb::get, "/api/v1/orders");
    EXPECT_EQ(res.result_int(), c.answer.status);
    if (!c.answer.cut_body) EXPECT_EQ(res.body(), c.answer.body);
    EXPECT_EQ(station.file_exists(), !c.clears);
    EXPECT_EQ(station.slot() == nullptr, c.clears);
    auto next = http_request(station.relay.port(), verb::get, "/api/v1/orders");
    EXPECT_EQ(next.result_int(), c.clears ? 503u : c.answer.status);
  }
}

// A pairing made while the refused request was in flight survives the
// refusal: the rule clears only the pairing that produced the answer.
TEST(DeviceNotPaired, APairingInstalledMeanwhileSurvives) {
  const auto old_cert = make_cert();
  const auto new_cert = make_cert({.serial = 2});
  Station station;
  auto state = station.relay.pairing();
  std::thread repair;
  MainPcStandIn old_main_pc(old_cert, [&](const ServedRequest&) {
    // While the refused request holds read access, a new pairing is saved
    // and queues for write access ahead of the rule.
    auto fresh = pairing_for(new_cert, {"127.0.0.9"}, 7443, "device-2");
    EXPECT_FALSE(pairing::save_pairing(station.dir.path(), fresh).has_value());
    auto installed = std::make_shared<pairing::PairedMainPc>();
    installed->pairing = fresh;
    installed->client = std::get<0>(pairing::build_main_pc_client(fresh.fingerprint));
    repair = std::thread([state, installed] {
      run_async([state, installed]() -> boost::asio::awaitable<void> {
        auto slot = co_await state->main_pc.write();
        *slot = installed;
      }());
    });
    EXPECT_TRUE(writers_waiting(*state, 1));
    return answer(401, R"({"error":{"code":"DEVICE_NOT_PAIRED"}})");
  });
  station.install(pairing_for(old_cert, {"127.0.0.1"}, old_main_pc.port()));

  auto res = http_request(station.relay.port(), verb::get, "/api/v1/orders");
  repair.join();
  EXPECT_EQ(res.result_int(), 401u);
  auto slot = station.slot();
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->pairing.deviceId, "device-2");
  ASSERT_TRUE(station.file_exists());
  EXPECT_EQ(station.stored().deviceId, "device-2");
}

// The main PC pairs the station again under the same device and
// certificate while the refusal of its old token waits for write access:
// the new pairing is saved and installed after the clearing, never deleted
// by it.
TEST(DeviceNotPaired, ARepairingQueuedBehindTheClearingKeepsItsFile) {
  const auto cert = make_cert();
  Station station;
  auto state = station.relay.pairing();
  MainPcStandIn main_pc(cert, [](const ServedRequest& req) {
    if (req.target != "/api/v1/devices/pair") return answer(401, "DEVICE_NOT_PAIRED");
    return answer(200, R"({"kestaPc":true,"deviceId":"device-1","kind":"cashier","name":"Till 1",)"
                       R"("restaurantName":"Trattoria","deviceToken":"token-fresh"})");
  });
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));

  HeldForward forward(state);
  auto refused = std::async(std::launch::async, [&] {
    return http_request(station.relay.port(), verb::get, "/api/v1/orders").result_int();
  });
  ASSERT_TRUE(writers_waiting(*state, 1));  // the clearing
  auto paired = std::async(std::launch::async, [&] { return station.pair(main_pc.port(), cert.fingerprint); });
  ASSERT_TRUE(writers_waiting(*state, 2));  // the new pairing behind it
  forward.release();

  EXPECT_EQ(refused.get(), 401u);
  EXPECT_EQ(paired.get(), 200u);
  ASSERT_NE(station.slot(), nullptr);
  EXPECT_EQ(station.slot()->pairing.deviceToken, "token-fresh");
  const auto loaded = pairing::load_pairing(station.dir.path());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->pairing.deviceToken, "token-fresh");
  EXPECT_EQ(station.view_on_disk(), station.view_answered());
}

// The caller hangs up while the rule waits for write access: the pairing is
// cleared all the same once the readers are gone.
TEST(DeviceNotPaired, ClearingGoesAheadAfterTheCallerLeft) {
  const auto cert = make_cert();
  Station station;
  auto state = station.relay.pairing();
  MainPcStandIn main_pc(cert, [](const ServedRequest&) { return answer(401, "DEVICE_NOT_PAIRED"); });
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));

  // A reader that holds on (like a forward still waiting for the main PC).
  std::promise<void> release;
  std::promise<void> holding;
  std::thread reader([&] {
    run_async([&]() -> boost::asio::awaitable<void> {
      auto slot = co_await state->main_pc.read();
      holding.set_value();
      release.get_future().wait();
    }());
  });
  holding.get_future().wait();

  {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), station.relay.port()});
    const std::string request = "GET /api/v1/orders HTTP/1.1\r\nHost: 127.0.0.1:" +
                                std::to_string(station.relay.port()) + "\r\n\r\n";
    boost::asio::write(socket, boost::asio::buffer(request));
    ASSERT_TRUE(writers_waiting(*state, 1));  // the rule waits for write access
  }  // the caller goes away
  std::this_thread::sleep_for(200ms);
  release.set_value();
  reader.join();

  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (station.slot() != nullptr && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(station.slot(), nullptr);
  EXPECT_FALSE(station.file_exists());
}

// Removing pairing.json holds no relay worker: while the blocking pool is
// busy the clearing waits for it, and every other request is answered.
TEST(DeviceNotPaired, ClearingHoldsNoRelayWorker) {
  const auto cert = make_cert();
  BusyPool busy;
  Station station(without_adapters(), {.blocking = busy.pool});
  MainPcStandIn main_pc(cert, [](const ServedRequest&) { return answer(401, "DEVICE_NOT_PAIRED"); });
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));

  auto refused = std::async(std::launch::async, [&] {
    return http_request(station.relay.port(), verb::get, "/api/v1/orders").result_int();
  });
  ASSERT_TRUE(eventually([&] { return main_pc.requests().size() == 1; }));

  // Connections go to the workers in turn: four reach both. A probe of a
  // closed port needs neither the pool nor the pairing.
  const auto closed = common_free_port({"127.0.0.1"});
  const std::string probe = R"({"host":"127.0.0.1","port":)" + std::to_string(closed) + "}";
  std::vector<std::future<unsigned>> others;
  for (int i = 0; i < 4; ++i)
    others.push_back(std::async(std::launch::async, [&] {
      return http_request(station.relay.port(), verb::post, "/kesta/probe", {{"Content-Type", "application/json"}},
                          probe)
          .result_int();
    }));
  for (auto& other : others) EXPECT_EQ(other.get(), 502u);
  EXPECT_EQ(refused.wait_for(0s), std::future_status::timeout);  // it waits for its clearing
  EXPECT_TRUE(station.file_exists());

  busy.free();
  EXPECT_EQ(refused.get(), 401u);
  EXPECT_EQ(station.slot(), nullptr);
  EXPECT_FALSE(station.file_exists());
}

}  // namespace
