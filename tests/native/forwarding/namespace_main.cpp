// The test program runs in a network namespace of its own: nothing it sends
// can leave the machine, and its test addresses cannot collide with another
// test's. It refuses to run where it cannot make one.
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

bool write_file(const char* path, const std::string& text) {
  std::FILE* f = std::fopen(path, "w");
  if (f == nullptr) return false;
  const bool ok = std::fputs(text.c_str(), f) >= 0;
  return std::fclose(f) == 0 && ok;
}

// As root a new network namespace is enough; otherwise a user namespace in
// which this user is root comes with it.
bool enter_private_network() {
  if (::unshare(CLONE_NEWNET) == 0) return true;
  const auto uid = ::getuid();
  const auto gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
  return write_file("/proc/self/setgroups", "deny") &&
         write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

}  // namespace

int main(int argc, char** argv) {
  if (!enter_private_network()) {
    std::perror("forwarding_tests: a private network namespace is needed");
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
