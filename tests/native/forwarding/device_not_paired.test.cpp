// The main PC's refusal of this station's device token ends the pairing,
// but never a pairing made since, and not only while the caller waits.
#include <sys/stat.h>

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

// Waits until someone queues on the pairing slot's lock.
void wait_for_waiter(pairing::PairingState& state, std::size_t count = 1) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (state.main_pc.raw().waiting() < count && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  ASSERT_GE(state.main_pc.raw().waiting(), count);
}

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
    wait_for_waiter(*state);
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

// A new pairing already saved but not yet installed keeps its file; the
// refused one leaves the slot.
TEST(DeviceNotPaired, AFileSavedByANewPairingIsKept) {
  const auto cert = make_cert();
  Station station;
  MainPcStandIn main_pc(cert, [&](const ServedRequest&) {
    EXPECT_FALSE(pairing::save_pairing(station.dir.path(), pairing_for(cert, {"127.0.0.9"}, 7443, "device-2")));
    return answer(401, "DEVICE_NOT_PAIRED");
  });
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));
  EXPECT_EQ(http_request(station.relay.port(), verb::get, "/api/v1/orders").result_int(), 401u);
  EXPECT_EQ(station.slot(), nullptr);
  ASSERT_TRUE(station.file_exists());
  EXPECT_EQ(station.stored().deviceId, "device-2");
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
    wait_for_waiter(*state);  // the rule waits for write access
  }  // the caller goes away
  std::this_thread::sleep_for(200ms);
  release.set_value();
  reader.join();

  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (station.slot() != nullptr && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(station.slot(), nullptr);
  EXPECT_FALSE(station.file_exists());
}

// Reading and removing pairing.json holds no relay worker: with the file a
// pipe that nobody writes, the clearing waits on it while every other
// request is answered; once the pipe gives its end the pairing is cleared.
TEST(DeviceNotPaired, ClearingHoldsNoRelayWorker) {
  const auto cert = make_cert();
  Station station;
  MainPcStandIn main_pc(cert, [](const ServedRequest&) { return answer(401, "DEVICE_NOT_PAIRED"); });
  station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));
  const auto file = station.dir.path() / "pairing.json";
  std::filesystem::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);

  auto refused = std::async(std::launch::async, [&] {
    return http_request(station.relay.port(), verb::get, "/api/v1/orders").result_int();
  });
  ASSERT_TRUE(eventually([&] { return main_pc.requests().size() == 1; }));
  std::this_thread::sleep_for(200ms);  // the clearing is now reading the pipe

  // Connections go to the workers in turn: four reach both.
  std::vector<std::future<unsigned>> others;
  for (int i = 0; i < 4; ++i)
    others.push_back(std::async(std::launch::async, [&] {
      return http_request(station.relay.port(), verb::get, "/kesta/settings").result_int();
    }));
  int answered = 0;
  for (auto& other : others) answered += other.wait_for(2s) == std::future_status::ready ? 1 : 0;
  EXPECT_EQ(refused.wait_for(0s), std::future_status::timeout);  // it waits for its clearing

  { std::ofstream end_of_pipe(file); }  // open and close: the reader sees the end
  EXPECT_EQ(answered, 4);
  for (auto& other : others) EXPECT_EQ(other.get(), 200u);
  EXPECT_EQ(refused.get(), 401u);
  EXPECT_EQ(station.slot(), nullptr);
  EXPECT_FALSE(station.file_exists());
}

}  // namespace
