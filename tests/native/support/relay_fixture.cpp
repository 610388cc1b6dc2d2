/*
 * Runs the station on a thread of its own and returns from the constructor once the relay reports
 * its port. The callbacks in the options hand the relay state and the pairing to this object, then
 * call the test's own.
 */
#include "support/relay_fixture.h"

#include <future>
#include <stdexcept>

#include "station/station_thread.h"

namespace vendaro::test {

RunningRelay::RunningRelay(std::filesystem::path data_dir, relay::RelayOptions options,
                           station::StationOptions station) {
  std::promise<std::uint16_t> listening;
  auto bound = listening.get_future();
  options.address = "127.0.0.1";
  // The standard port becomes 0, a free one chosen by the system; another port set by the test is
  // kept.
  if (options.port == relay::RELAY_PORT) options.port = 0;
  auto user_state = options.on_state;
  options.on_state = [this, user_state](std::shared_ptr<relay::RelayState> s) {
    state_ = s;
    if (user_state) user_state(s);
  };
  auto user_pairing = station.on_pairing;
  station.on_pairing = [this, user_pairing](pairing::PairingPtr p) {
    pairing_ = p;
    if (user_pairing) user_pairing(p);
  };
  options.on_listening = [&listening](std::uint16_t port) { listening.set_value(port); };
  thread_ = std::thread([this, dir = std::move(data_dir), options, station]() mutable {
    station::run_station(runtime_, dir, std::move(options), std::move(station));
  });
  if (bound.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // The thread must be joined before the throw: it refers to this object and the local promise,
    // and destroying a joinable std::thread ends the process.
    runtime_.stop();
    thread_.join();
    throw std::runtime_error("relay did not start listening");
  }
  port_ = bound.get();
}

RunningRelay::~RunningRelay() {
  runtime_.stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace vendaro::test
