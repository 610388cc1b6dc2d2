// The test program runs in a network namespace of its own: nothing it sends
// can leave the machine, and its test addresses cannot collide with another
// test's. It refuses to run where it cannot make one.
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (::unshare(CLONE_NEWNET) != 0) {
    std::perror("forwarding_tests: a private network namespace is needed (run as root)");
    return 1;
  }
  if (std::system("ip link set lo up") != 0) {
    std::fprintf(stderr, "forwarding_tests: could not bring up loopback\n");
    return 1;
  }
  // The device-key file of the data protection goes to a private folder.
  const auto config = std::filesystem::temp_directory_path() / ("vendaro-fwd-config-" + std::to_string(::getpid()));
  std::filesystem::create_directories(config);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(config, ignored);
  return status;
}
