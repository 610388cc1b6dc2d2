// Runs the station relay on 127.0.0.1:7421 with a data folder from the
// command line and nothing else, so browser tests can drive the page against
// the real relay. Ends on SIGTERM/SIGINT like any process.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "station/station_thread.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
    return 2;
  }
  std::filesystem::path data_dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) {
    std::fprintf(stderr, "relay-host: cannot create %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  vendaro::station::station_thread(data_dir);
  return 0;
}
