/*
 * Runs a small HTTPS server on real sockets, plus helpers that find a shared port or occupy one
 * that never answers. The constructor prepares the TLS context and the listening socket, then
 * starts accept_loop, which gives each connection a thread running serve. That thread records each
 * request, asks the handler for an answer and sends it, well formed or broken on purpose. The
 * threads share the request list and the descriptor list under mutex_, while the counters and the
 * stop flag are atomic. Teardown deals with the threads first and releases the socket and context
 * they use afterwards.
 */
#include "support/main_pc_stand_in.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

namespace vendaro::test {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;

namespace {

// Builds the IPv4 socket address for bind and connect. Only dotted numbers are accepted, so a name
// such as localhost throws.
sockaddr_in endpoint(const std::string& address, std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1)
    throw std::runtime_error("not an IPv4 address: " + address);
  return addr;
}

// -1 when the address and port cannot be bound.
int bind_listen(const std::string& address, std::uint16_t& port, int backlog) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A stand-in may come back on the port of one that went (closed
  // connections of its own still linger there).
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr = endpoint(address, port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  // With port 0 the kernel picks the port, so the caller's variable is overwritten with the real
  // one: 0 goes in and, say, 40123 comes out.
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

MainPcStandIn::MainPcStandIn(TestCert cert, Handler handler, std::string address, std::uint16_t port)
    : cert_(std::move(cert)), handler_(std::move(handler)), address_(std::move(address)) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  ctx_ = ctx;
  if (SSL_CTX_use_certificate(ctx, cert_.cert.get()) != 1 || SSL_CTX_use_PrivateKey(ctx, cert_.key.get()) != 1) {
    // The destructor does not run when a constructor throws, so each failure path frees the
    // context itself.
    SSL_CTX_free(ctx);
    throw std::runtime_error("server certificate not usable");
  }
  port_ = port;
  // Room for every connection a storm of callers makes at once: a full
  // queue drops the last step of the TCP handshake.
  listen_fd_ = bind_listen(address_, port_, 1024);
  if (listen_fd_ < 0) {
    SSL_CTX_free(ctx);
    throw std::runtime_error("cannot listen on " + address_ + ":" + std::to_string(port));
  }
  // Started last, because accept_loop uses the listening socket at once and serve needs the
  // finished context.
  acceptor_ = std::thread([this] { accept_loop(); });
}

MainPcStandIn::~MainPcStandIn() {
  // Must come before the two releases below: accept_loop polls listen_fd_ and serve works with
  // ctx_.
  stop_connection_threads(stopping_, acceptor_, mutex_, open_fds_, workers_);
  ::close(listen_fd_);
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::vector<ServedRequest> MainPcStandIn::requests() const {
  // Returns a copy made under the lock, since connection threads may be appending meanwhile.
  std::lock_guard lock(mutex_);
  return requests_;
}

void MainPcStandIn::accept_loop() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // Wakes at least every 50 ms, so a set stopping_ is noticed even when nobody connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Counted before any TLS, so connections() exceeds handshakes() when a client leaves or
    // refuses the certificate.
    ++connections_;
    // Held over both pushes: serve takes this mutex before it closes, so fd is listed before its
    // thread looks for it there.
    std::lock_guard lock(mutex_);
    open_fds_.push_back(fd);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

void MainPcStandIn::serve(int fd) {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  boost::system::error_code ec;
  // The descriptor stays ours: the destructor may shut it down meanwhile.
  socket.assign(asio::ip::tcp::v4(), fd, ec);
  // The context stays owned by this object; asio takes a reference of its own.
  SSL_CTX_up_ref(static_cast<SSL_CTX*>(ctx_));
  asio::ssl::context context(static_cast<SSL_CTX*>(ctx_));
  asio::ssl::stream<asio::ip::tcp::socket&> tls(socket, context);
  if (!ec) tls.handshake(asio::ssl::stream_base::server, ec);
  if (!ec) {
    ++handshakes_;
    // Lives across requests, because one read may already bring bytes of the next request; the
    // parser is new for each message.
    boost::beast::flat_buffer buffer;
    while (!stopping_) {
      bhttp::request_parser<bhttp::string_body> parser;
      parser.body_limit(boost::none);
      parser.header_limit(1 << 20);
      bhttp::read(tls, buffer, parser, ec);
      if (ec) break;
      const auto& message = parser.get();
      ServedRequest request;
      request.method = std::string(message.method_string());
      request.target = std::string(message.target());
      for (const auto& field : message.base())
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      request.body = message.body();
      {
        std::lock_guard lock(mutex_);
        // Recorded before the handler runs, so a test sees the request even when its answer is
        // delayed or never sent.
        requests_.push_back(request);
      }
      ServedAnswer answer = handler_ ? handler_(request) : ServedAnswer{};
      if (answer.delay.count() > 0) std::this_thread::sleep_for(answer.delay);
      // Leaves without a TLS close, so the client sees the connection break off.
      if (answer.close_without_answer) break;
      if (!answer.raw.empty()) {
        asio::write(tls, asio::buffer(answer.raw), ec);
        // With hold_open the connection stays up after the raw bytes, and whatever the client
        // sends is discarded until a read fails or the server stops.
        char ignored[256];
        while (answer.hold_open && !ec && !stopping_) tls.read_some(asio::buffer(ignored), ec);
        (void)SSL_shutdown(tls.native_handle());  // a clean end, not a broken connection
        break;
      }
      std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " Answer\r\n";
      for (const auto& [n, v] : answer.headers) out += n + ": " + v + "\r\n";
      // The length is that of the full body even with cut_body: for 10 bytes the header says 10
      // but 5 follow, and the client sees the body end early.
      out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n\r\n";
      out += answer.cut_body ? answer.body.substr(0, answer.body.size() / 2) : answer.body;
      asio::write(tls, asio::buffer(out), ec);
      if (ec || answer.cut_body || !message.keep_alive()) break;
    }
  }
  (void)socket.release(ec);
  // The entry becomes -1 and the descriptor is closed under one lock. Otherwise teardown could
  // shut down a number the kernel had already given to another socket.
  std::lock_guard lock(mutex_);
  for (auto& open : open_fds_)
    if (open == fd) open = -1;
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

std::uint16_t common_free_port(const std::vector<std::string>& addresses) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::uint16_t port = 0;
    std::vector<int> held;
    bool ok = true;
    for (const auto& address : addresses) {
      std::uint16_t wanted = port;
      const int fd = bind_listen(address, wanted, 1);
      if (fd < 0) {
        ok = false;
        break;
      }
      held.push_back(fd);
      port = wanted;
    }
    for (int fd : held) ::close(fd);
    if (ok) return port;
  }
  throw std::runtime_error("no port free on every address");
}

UnansweredListener::UnansweredListener(const std::string& address, std::uint16_t port) {
  listen_fd_ = bind_listen(address, port, 0);
  if (listen_fd_ < 0) throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port));
  sockaddr_in addr = endpoint(address, port);
  // Linux still queues a connection at backlog 0, so several are opened to fill it. They are
  // non-blocking because a connect to a full queue would otherwise hang here.
  for (int i = 0; i < 4; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    (void)::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers_.push_back(fd);
  }
  // Gives the kernel time to finish the fillers' handshakes before a test tries its own connect.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

UnansweredListener::~UnansweredListener() {
  for (int fd : fillers_) ::close(fd);
  ::close(listen_fd_);
}

}  // namespace vendaro::test
