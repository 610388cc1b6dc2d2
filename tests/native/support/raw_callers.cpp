/*
 * Gives tests bare socket callers and a way to pair a relay without the pairing exchange. A caller
 * goes through connect_to, send_all and read_status with a plain descriptor that the test owns and
 * closes, so it can leave between any two steps. pair_relay instead writes a ready pairing
 * straight into the running relay's slot.
 */
#include "support/raw_callers.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "pairing/main_pc_client.h"
#include "pairing/paired_main_pc.h"
#include "support/run_async.h"

namespace vendaro::test {

int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void send_all(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // connection into an error instead of a SIGPIPE that would end the test process.
    const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

int read_status(int fd, std::chrono::milliseconds limit) {
  // Splits the limit into seconds and microseconds: 1500 ms becomes 1 s and 500000 µs. A limit of
  // 0 would mean waiting without end.
  timeval tv{static_cast<time_t>(limit.count() / 1000), static_cast<suseconds_t>((limit.count() % 1000) * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char buf[4096];
  const auto n = ::recv(fd, buf, sizeof buf, 0);
  // Twelve bytes are the 9 of "HTTP/1.1 " and the 3 digits of the status.
  if (n < 12 || std::string_view(buf, 9) != "HTTP/1.1 ") return 0;
  return std::atoi(std::string(buf + 9, 3).c_str());
}

void pair_relay(RunningRelay& relay, const TestCert& cert, std::uint16_t port,
                const pairing::MainPcClientLimits& limits) {
  auto paired = std::make_shared<pairing::PairedMainPc>();
  paired->pairing.hosts = {"127.0.0.1"};
  paired->pairing.port = port;
  paired->pairing.fingerprint = cert.fingerprint;
  paired->pairing.deviceToken = "stress-token";
  paired->client = std::get<0>(pairing::build_main_pc_client(cert.fingerprint, limits, relay.pairing()->client_hosts));
  auto state = relay.pairing();
  // Blocks until the slot is written, so the pairing is in place on return. The lambda object
  // lives that long too, which the coroutine needs to reach its captures.
  run_async([state, paired]() -> boost::asio::awaitable<void> {
    auto slot = co_await state->main_pc.write();
    *slot = paired;
  }());
}

}  // namespace vendaro::test
