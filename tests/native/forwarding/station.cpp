/*
 * Builds the fixture for forwarding tests: a relay running on a temporary folder, whose pairing
 * slot and pairing.json can be set and read directly. Installing a pairing goes around the HTTP
 * routes and writes the slot under its lock, while other helpers ask the relay over HTTP, so a
 * test can compare memory, disk and answers. A separate holder keeps read access on its own
 * thread, to make writers queue at a known moment.
 */
#include "forwarding/station.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "pairing/pairing_store.h"
#include "pairing/status_routes.h"
#include "support/eventually.h"
#include "support/http_client.h"
#include "support/run_async.h"

namespace vendaro::test {

relay::RelayOptions without_adapters() {
  relay::RelayOptions options;
  options.rescan.adapters = [] { return std::vector<platform::AdapterAddress>{}; };
  return options;
}

pairing::Pairing pairing_for(const TestCert& cert, std::vector<std::string> hosts, std::uint16_t port,
                             std::string device_id) {
  pairing::Pairing p;
  p.hosts = std::move(hosts);
  p.port = port;
  p.fingerprint = cert.fingerprint;
  p.deviceId = std::move(device_id);
  p.kind = "cashier";
  p.name = "Till 1";
  p.restaurantName = "Trattoria";
  // Reads p.deviceId because device_id has been moved from; "device-1" gives "token-device-1".
  p.deviceToken = "token-" + p.deviceId;
  return p;
}

Station::Station(relay::RelayOptions options, station::StationOptions station)
    : relay(dir.path(), std::move(options), std::move(station)) {}

// Saves before touching the slot, so a failed save throws and leaves the old pairing installed.
// The write access waits for readers, so calling this while a HeldForward holds the same slot
// would block.
std::shared_ptr<pairing::PairedMainPc> Station::install(pairing::Pairing pairing, bool save,
                                                        pairing::MainPcClientLimits limits) {
  if (save) {
    if (auto error = pairing::save_pairing(dir.path(), pairing)) throw std::runtime_error(*error);
  }
  auto client = pairing::build_main_pc_client(pairing.fingerprint, limits, relay.pairing()->client_hosts);
  auto installed = std::make_shared<pairing::PairedMainPc>();
  installed->pairing = std::move(pairing);
  // Throws std::bad_variant_access if building the client gave the other alternative.
  installed->client = std::get<std::shared_ptr<pairing::MainPcClient>>(client);
  auto state = relay.pairing();
  run_async([state, installed]() -> boost::asio::awaitable<void> {
    auto slot = co_await state->main_pc.write();
    *slot = installed;
  }());
  return installed;
}

std::shared_ptr<pairing::PairedMainPc> Station::slot() {
  auto state = relay.pairing();
  return run_async([state]() -> boost::asio::awaitable<std::shared_ptr<pairing::PairedMainPc>> {
    auto slot = co_await state->main_pc.read();
    co_return *slot;
  }());
}

bool Station::file_exists() const { return std::filesystem::exists(dir.path() / "pairing.json"); }

pairing::Pairing Station::stored() const {
  std::ifstream in(dir.path() / "pairing.json", std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto parsed = pairing::parse_pairing_file(bytes);
  if (!parsed) throw std::runtime_error("pairing.json unreadable");
  return *parsed;
}

std::string Station::view_on_disk() const {
  const auto loaded = pairing::load_pairing(dir.path());
  return pairing::pairing_view(loaded ? &loaded->pairing : nullptr).dump();
}

std::string Station::view_answered() {
  return http_request(relay.port(), boost::beast::http::verb::get, "/kesta/status").body();
}

unsigned Station::pair(std::uint16_t port, const std::string& fingerprint) {
  // The fingerprint is pasted in unescaped, so it must hold no quotes or backslashes.
  const std::string body = R"({"host":"127.0.0.1","port":)" + std::to_string(port) +
                           R"(,"code":"1234","fingerprint":")" + fingerprint + R"("})";
  return http_request(relay.port(), boost::beast::http::verb::post, "/kesta/pair",
                      {{"Content-Type", "application/json"}}, body)
      .result_int();
}

HeldForward::HeldForward(pairing::PairingPtr state) {
  auto held = holding_.get_future();
  thread_ = std::thread([this, state = std::move(state), released = release_.get_future()]() mutable {
    run_async([&]() -> boost::asio::awaitable<void> {
      auto slot = co_await state->main_pc.read();
      holding_.set_value();
      // Blocks the thread instead of suspending, which keeps the read access in scope until
      // release().
      released.wait();
    }());
  });
  // Returns only once read access is held, so writers started afterwards must queue.
  held.wait();
}

HeldForward::~HeldForward() { release(); }

void HeldForward::release() {
  // Makes a second call do nothing, as when the destructor follows an explicit release; setting
  // the promise twice would throw.
  if (!thread_.joinable()) return;
  release_.set_value();
  thread_.join();
}

bool writers_waiting(pairing::PairingState& state, std::size_t count) {
  return eventually([&] { return state.main_pc.raw().waiting() >= count; }, std::chrono::seconds(30));
}

}  // namespace vendaro::test
