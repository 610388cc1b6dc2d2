// The relay's descriptors never reach a child process: neither through the
// program's own starts (the process layer, the print helper runner) nor
// through a start that lets every descriptor without close-on-exec cross,
// the way the webview starts its helper processes (GLib's "inherit fds").
// A child holding an accepted connection keeps it open after the relay
// closed it: the client then waits for an end that never comes.
#include <gio/gio.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "forwarding/station.h"
#include "platform/process.h"
#include "printing/helper_runner.h"
#include "support/eventually.h"
#include "support/files.h"
#include "support/http_client.h"
#include "support/main_pc_stand_in.h"
#include "support/ws_fixtures.h"

namespace {

using namespace vendaro;
using namespace vendaro::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using boost::beast::http::verb;

struct TcpEnds {
  unsigned long local_port = 0, remote_port = 0;
};

// The TCP sockets of this network namespace, by inode.
std::map<std::string, TcpEnds> tcp_sockets() {
  std::map<std::string, TcpEnds> out;
  const auto port = [](const std::string& address) {
    return std::stoul(address.substr(address.find(':') + 1), nullptr, 16);
  };
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the headings
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      out[inode] = {port(local), port(remote)};
    }
  }
  return out;
}

// Which sockets are the relays': their listeners and accepted connections
// (local port a relay's) and their connections to the main PC (remote port a
// main PC's, from a port of our own).
struct RelayPorts {
  std::set<unsigned long> relays;
  std::set<unsigned long> main_pcs;
};

// A process's descriptors above its standard streams: "fd -> target".
std::set<std::string> descriptors_of(const std::string& pid) {
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator("/proc/" + pid + "/fd")) {
    if (std::stoi(entry.path().filename().string()) <= 2) continue;
    std::error_code ec;
    const auto target = fs::read_symlink(entry.path(), ec);
    if (!ec) out.insert(entry.path().filename().string() + " -> " + target.string());  // else closed meanwhile
  }
  return out;
}

// What the child holds that is not the test's own: what the test process
// had before it started anything (from whoever started it), and the test's
// clients and stand-in servers, plain TCP sockets that are neither a
// relay's nor one towards a main PC.
std::vector<std::string> leaked_into(long pid, const RelayPorts& ports, const std::set<std::string>& before) {
  const auto tcp = tcp_sockets();
  std::vector<std::string> leaked;
  for (const auto& what : descriptors_of(std::to_string(pid))) {
    if (before.contains(what)) continue;
    const std::string target = what.substr(what.find(" -> ") + 4);
    if (target.starts_with("socket:[")) {
      const auto found = tcp.find(target.substr(8, target.size() - 9));
      if (found == tcp.end()) {
        leaked.push_back(what + " (not TCP)");
        continue;
      }
      const auto& [local, remote] = found->second;
      if (ports.relays.contains(local))
        leaked.push_back(what + " (the relay's, port " + std::to_string(local) + ")");
      else if (ports.main_pcs.contains(remote) && !ports.main_pcs.contains(local))
        leaked.push_back(what + " (to the main PC, port " + std::to_string(remote) + ")");
      continue;
    }
    leaked.push_back(what);
  }
  return leaked;
}

// Waits until the child runs `program` (before its exec it still holds
// what close-on-exec would close).
bool runs(long pid, const std::string& program) {
  return eventually([&] {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename() == program;
  });
}

// A kept connection to the relay after one answered request; the answer
// has been read whole.
int kept_connection(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  const std::string request = "GET /kesta/status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return -1;
  std::string answer;
  char chunk[4096];
  for (;;) {
    const auto head_end = answer.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      const auto length_at = answer.find("content-length: ");
      if (length_at != std::string::npos &&
          answer.size() >= head_end + 4 + std::stoul(answer.substr(length_at + 16)))
        return fd;
    }
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return -1;
    answer.append(chunk, static_cast<std::size_t>(n));
    for (auto& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
}

// How long until the relay's end of `fd` is seen (the read gives 0), or
// nothing when it is not seen within `limit`.
std::optional<std::chrono::steady_clock::duration> end_seen_within(int fd, std::chrono::milliseconds limit) {
  const auto started = std::chrono::steady_clock::now();
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(limit.count())) != 1) return std::nullopt;
  char byte;
  if (::recv(fd, &byte, 1, 0) != 0) return std::nullopt;
  return std::chrono::steady_clock::now() - started;
}

TEST(Descriptors, NoChildHoldsTheRelaysConnectionsAndTheIdleCloseStillReachesTheClient) {
  const auto before = descriptors_of("self");
  const auto cert = make_cert();
  // The main PC's event socket end, and a main PC that holds a request.
  WssTestServer events_main_pc(cert);
  std::promise<void> release;
  auto released = release.get_future().share();
  MainPcStandIn main_pc(cert, [released](const ServedRequest&) {
    released.wait_for(30s);
    return ServedAnswer{.body = "done"};
  });
  auto options = without_adapters();
  const auto idle = 5s;
  options.server_limits.idle = idle;
  Station events_station(options);
  events_station.install(pairing_for(cert, {"127.0.0.1"}, events_main_pc.port()));
  Station forwarding_station(options);
  forwarding_station.install(pairing_for(cert, {"127.0.0.1"}, main_pc.port()));
  const RelayPorts ports{{events_station.relay.port(), forwarding_station.relay.port()},
                         {events_main_pc.port(), main_pc.port()}};

  // An event socket, relayed to the main PC.
  BrowserSocket browser(events_station.relay.port());
  ASSERT_TRUE(browser.open());
  ASSERT_NE(events_main_pc.next_peer(), nullptr);
  // A forward in flight.
  auto forwarded = std::async(std::launch::async, [&] {
    return http_request(forwarding_station.relay.port(), verb::post, "/api/v1/orders", {}, R"({"table":4})");
  });
  ASSERT_TRUE(eventually([&] { return main_pc.requests().size() == 1; }));
  // A kept connection, idle from now on.
  const int kept = kept_connection(events_station.relay.port());
  ASSERT_GE(kept, 0);
  const auto idle_from = std::chrono::steady_clock::now();

  // The program's own start.
  std::error_code ec;
  platform::SpawnOptions spawn_options;
  spawn_options.args = {"30"};
  auto spawned = platform::spawn("/bin/sleep", spawn_options, ec);
  ASSERT_TRUE(spawned) << ec.message();

  // The webview's way: every descriptor without close-on-exec crosses.
  GError* error = nullptr;
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_INHERIT_FDS);
  GSubprocess* inheriting = g_subprocess_launcher_spawn(launcher, &error, "/bin/sleep", "30", nullptr);
  g_object_unref(launcher);
  ASSERT_NE(inheriting, nullptr) << error->message;
  const long inheriting_pid = std::stol(g_subprocess_get_identifier(inheriting));

  // The print helper runner, with a helper that waits.
  TempDir helper_dir;
  const auto pid_file = helper_dir.path() / "pid";
  const auto helper = write_script(helper_dir.path() / "ovo-print",
                                   "echo $$ > '" + pid_file.string() + "'\nexec sleep 30\n");
  auto helper_run = std::async(std::launch::async, [&] {
    return printing::PrintHelper(helper, 60s).run_helper_process({"list"}, std::nullopt);
  });
  ASSERT_TRUE(eventually([&] { return !read_file(pid_file).empty(); }));
  const long helper_pid = std::stol(read_file(pid_file));

  const std::pair<const char*, long> children[] = {
      {"the process layer's child", spawned->pid()},
      {"a child inheriting every descriptor", inheriting_pid},
      {"the print helper", helper_pid},
  };
  for (const auto& [what, child] : children) {
    const long pid = child;
    ASSERT_TRUE(runs(pid, "sleep")) << what;
    // Right after its exec the loader may still hold a library open.
    std::vector<std::string> leaked;
    eventually([&] { return (leaked = leaked_into(pid, ports, before)).empty(); }, 3s);
    EXPECT_TRUE(leaked.empty()) << what << " holds:\n" << ::testing::PrintToString(leaked);
  }
  // The children were there before the relay let the kept connection go.
  ASSERT_LT(std::chrono::steady_clock::now() - idle_from, idle) << "too slow to tell";
  const auto seen = end_seen_within(kept, idle + 10s);
  EXPECT_TRUE(seen) << "the client never saw the relay close its idle connection";

  ::close(kept);
  (void)spawned->kill();
  g_subprocess_force_exit(inheriting);
  g_subprocess_wait(inheriting, nullptr, nullptr);
  g_object_unref(inheriting);
  ::kill(static_cast<pid_t>(helper_pid), SIGKILL);
  helper_run.get();
  release.set_value();
  EXPECT_EQ(forwarded.get().body(), "done");
}

}  // namespace
