// The relay paired in memory with a main PC given on the command line, for
// bench/run.sh. Prints the port it listens on, then serves until its
// standard input closes.
//   bench_relay <main-pc host> <main-pc port> <fingerprint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "pairing/main_pc_client.h"
#include "pairing/paired_main_pc.h"
#include "support/relay_fixture.h"
#include "support/run_async.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
  using namespace vendaro;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <main-pc host> <main-pc port> <fingerprint>\n", argv[0]);
    return 2;
  }
  test::TempDir dir;
  relay::RelayOptions options;
  options.rescan.adapters = [] { return std::vector<platform::AdapterAddress>{}; };
  test::RunningRelay relay(dir.path(), options);
  auto installed = std::make_shared<pairing::PairedMainPc>();
  installed->pairing.hosts = {argv[1]};
  installed->pairing.port = static_cast<std::uint16_t>(std::atoi(argv[2]));
  installed->pairing.fingerprint = argv[3];
  installed->pairing.deviceToken = "bench-token";
  auto built = pairing::build_main_pc_client(argv[3], {}, relay.pairing()->client_hosts);
  if (auto* error = std::get_if<std::string>(&built)) {
    std::fprintf(stderr, "bench_relay: %s\n", error->c_str());
    return 1;
  }
  installed->client = std::get<0>(built);
  auto state = relay.pairing();
  test::run_async([state, installed]() -> boost::asio::awaitable<void> {
    auto slot = co_await state->main_pc.write();
    *slot = installed;
  }());
  std::printf("%u\n", static_cast<unsigned>(relay.port()));
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
