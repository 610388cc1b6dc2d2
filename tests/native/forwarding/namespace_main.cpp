// The test program runs in a network namespace of its own: nothing it sends
// can leave the machine, and its test addresses cannot collide with another
// test's. It refuses to run where it cannot make one. A mount namespace of
// its own gives it a private resolver configuration: names are looked up at
// 127.0.0.1 inside the namespace (see name_lookup.test.cpp).
#include <sched.h>
#include <sys/mount.h>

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

// As root new network and mount namespaces are enough; otherwise a user
// namespace in which this user is root comes with them.
bool enter_private_network() {
  if (::unshare(CLONE_NEWNET | CLONE_NEWNS) == 0) return true;
  const auto uid = ::getuid();
  const auto gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) != 0) return false;
  return write_file("/proc/self/setgroups", "deny") &&
         write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

// /etc/resolv.conf seen by this process only: one name server on this
// namespace's loopback, asked once with a 3 s wait.
bool use_private_resolver(const std::filesystem::path& folder) {
  const auto file = folder / "resolv.conf";
  if (!write_file(file.c_str(), "nameserver 127.0.0.1\noptions timeout:3 attempts:1\n")) return false;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount(file.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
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
  if (!use_private_resolver(config)) {
    std::perror("forwarding_tests: a private resolver configuration is needed");
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(config, ignored);
  return status;
}
