/*
 * Runs loopback servers and relays for tests, on ports picked by the system. The threaded ones
 * share a pattern: the constructor listens and starts an acceptor thread, and the destructor sets
 * stopping_, joins the threads and only then closes the listening socket. TlsTestServer,
 * CertSwapProxy and ConnectProxy also give each accepted connection a worker thread, and a mutex
 * guards the lists that these threads and the test share. Worker loops end when stopping_ is set
 * or when their socket is shut down.
 */
#include "support/tls_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vendaro::test {

namespace {

bool iequals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

int listen_loopback(int backlog, std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the kernel for a free port; getsockname below reads back which one it gave.
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0)
    throw std::runtime_error("bind/listen failed");
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

// Waits for a connection while checking `stopping` every 50 ms.
int accept_until(int listen_fd, const std::atomic<bool>& stopping) {
  while (!stopping) {
    pollfd p{listen_fd, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      // A failed accept, such as for a client already gone, just goes round again, so -1 is
      // returned only once stopping is set.
      if (fd >= 0) return fd;
    }
  }
  return -1;
}

int index_of_server() {
  // Initialised once per process, so every context stores its server pointer under the same index.
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// Gives an empty string both for a missing extension and for one with an empty body. Where
// presence itself matters, on_client_hello asks OpenSSL directly instead.
std::string extension(SSL* ssl, unsigned type) {
  const unsigned char* data = nullptr;
  size_t length = 0;
  if (SSL_client_hello_get0_ext(ssl, type, &data, &length) != 1) return {};
  return std::string(reinterpret_cast<const char*>(data), length);
}

// Called by OpenSSL inside SSL_accept on the worker's thread, early in the handshake, so the offer
// is recorded even when the handshake fails afterwards. Returning success lets the handshake go
// on.
int on_client_hello(SSL* ssl, int*, void*) {
  auto* server = static_cast<TlsTestServer*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), index_of_server()));
  ClientHelloSeen seen;
  const unsigned char* ciphers = nullptr;
  // The result is a length in bytes, not a number of suites: three suites give 6.
  const size_t count = SSL_client_hello_get0_ciphers(ssl, &ciphers);
  seen.ciphers.assign(reinterpret_cast<const char*>(ciphers), count);
  seen.supported_groups = extension(ssl, 10);
  seen.signature_algorithms = extension(ssl, 13);
  const unsigned char* data = nullptr;
  size_t length = 0;
  seen.alpn = SSL_client_hello_get0_ext(ssl, 16, &data, &length) == 1;
  seen.server_name = SSL_client_hello_get0_ext(ssl, 0, &data, &length) == 1;
  if (server != nullptr) server->note_client_hello(std::move(seen));
  return SSL_CLIENT_HELLO_SUCCESS;
}

}  // namespace

int TlsTestServer::open_connections() const {
  std::lock_guard lock(mutex_);
  int open = 0;
  // serve replaces a finished descriptor with -1 and keeps its slot, so a list of 7, -1, 9 counts
  // as two open connections.
  for (int fd : open_fds_) open += fd >= 0 ? 1 : 0;
  return open;
}

ClientHelloSeen TlsTestServer::last_client_hello() const {
  std::lock_guard lock(mutex_);
  return hello_;
}

void TlsTestServer::note_client_hello(ClientHelloSeen seen) {
  std::lock_guard lock(mutex_);
  hello_ = std::move(seen);
}

// Returns an empty string for a missing header as well as for an empty one; header_count tells the
// two apart.
std::string ServedRequest::header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (iequals(n, name)) return v;
  return {};
}

int ServedRequest::header_count(const std::string& name) const {
  int count = 0;
  for (const auto& [n, v] : headers) count += iequals(n, name) ? 1 : 0;
  return count;
}

TlsTestServer::TlsTestServer(TestCert cert, Handler handler, TlsServerOptions options)
    : cert_(std::move(cert)), handler_(std::move(handler)) {
  // OpenSSL writes with plain write(): a client that went away must not end
  // the test program.
  ::signal(SIGPIPE, SIG_IGN);
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  ctx_ = ctx;
  if (options.legacy) {
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_cipher_list(ctx, "ALL:@SECLEVEL=0");
  }
  if (options.min_version != 0) SSL_CTX_set_min_proto_version(ctx, options.min_version);
  if (options.max_version != 0) SSL_CTX_set_max_proto_version(ctx, options.max_version);
  // Set without the key check, so a certificate can go with a key that is
  // not its own.
  if (SSL_CTX_use_cert_and_key(ctx, cert_.cert.get(), cert_.key.get(), nullptr, 1) != 1) {
    ERR_clear_error();
    if (SSL_CTX_use_certificate(ctx, cert_.cert.get()) != 1 || SSL_CTX_use_PrivateKey(ctx, cert_.key.get()) != 1)
      throw std::runtime_error("server certificate not usable");
  }
  // on_client_hello finds the server through this pointer, so it must be stored before the first
  // connection is accepted.
  SSL_CTX_set_ex_data(ctx, index_of_server(), this);
  SSL_CTX_set_client_hello_cb(ctx, on_client_hello, nullptr);
  listen_fd_ = listen_loopback(512, port_);
  // Started last, because the thread at once uses the listening socket and, through its workers,
  // the context.
  acceptor_ = std::thread([this] { accept_loop(); });
}

void stop_connection_threads(std::atomic<bool>& stopping, std::thread& acceptor, std::mutex& mutex,
                             const std::vector<int>& fds, std::vector<std::thread>& workers) {
  stopping = true;
  // Once the acceptor has ended, no new worker can be added, which is why the workers can be
  // joined below without the lock.
  acceptor.join();
  {
    // Held while shutting down, so that a TLS worker can't close its descriptor, and have the
    // number reused, between the test for -1 and the shutdown. Shutdown rather than close wakes a
    // thread blocked in a read while the number stays taken.
    std::lock_guard lock(mutex);
    for (int fd : fds)
      if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
  // The lock must be free again here: workers take it on their way out, and joining them while
  // holding it would deadlock.
  for (auto& worker : workers) worker.join();
}

TlsTestServer::~TlsTestServer() {
  stop_connection_threads(stopping_, acceptor_, mutex_, open_fds_, workers_);
  ::close(listen_fd_);
  // Freed only after the workers have been joined, as each of them creates its SSL object from
  // this context.
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::vector<ServedRequest> TlsTestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void TlsTestServer::accept_loop() {
  while (true) {
    const int fd = accept_until(listen_fd_, stopping_);
    if (fd < 0) return;
    // Counts TCP connections, while handshakes_ goes up only after SSL_accept succeeds. A client
    // that rejects the certificate raises the first and not the second.
    ++connections_;
    std::lock_guard lock(mutex_);
    // Listed before its worker starts, so that serve finds the entry to mark as closed when it
    // ends.
    open_fds_.push_back(fd);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

// Serves one connection on its own thread, request after request, until the client leaves, an
// answer calls for closing or the server stops. Bytes read past the current request stay in buffer
// for the next one. A body is recognised only by its Content-Length.
void TlsTestServer::serve(int fd) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) == 1) {
    ++handshakes_;
    std::string buffer;
    char chunk[16384];
    // Appends one read to buffer; false means that the client closed, the read failed or the
    // destructor shut the socket down.
    const auto fill = [&]() {
      const int n = SSL_read(ssl, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<size_t>(n));
      return true;
    };
    while (!stopping_) {
      size_t end;
      while ((end = buffer.find("\r\n\r\n")) == std::string::npos)
        if (!fill()) goto done;
      ServedRequest request;
      {
        const std::string head = buffer.substr(0, end);
        // Removes the head and the four bytes of the blank line. For "GET /a HTTP/1.1", "Host: x"
        // and the blank line, end is 24 and 28 bytes go, leaving the start of the body at the
        // front.
        buffer.erase(0, end + 4);
        size_t line_end = head.find("\r\n");
        const std::string first = head.substr(0, line_end);
        // The target lies between the first and the last space: in "GET /a HTTP/1.1" these are at
        // 3 and 6, which gives the two characters "/a".
        const size_t s1 = first.find(' '), s2 = first.rfind(' ');
        request.method = first.substr(0, s1);
        request.target = first.substr(s1 + 1, s2 - s1 - 1);
        // line_end marks the end of the previous line, and npos means that it was the last one. A
        // request line without headers therefore skips the loop.
        while (line_end != std::string::npos) {
          const size_t start = line_end + 2;
          line_end = head.find("\r\n", start);
          const std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
          const size_t colon = line.find(':');
          if (colon == std::string::npos) continue;
          std::string value = line.substr(colon + 1);
          while (!value.empty() && value.front() == ' ') value.erase(0, 1);
          request.headers.emplace_back(line.substr(0, colon), value);
        }
      }
      const std::string length_text = request.header("content-length");
      const size_t length = length_text.empty() ? 0 : std::stoul(length_text);
      while (buffer.size() < length)
        if (!fill()) goto done;
      request.body = buffer.substr(0, length);
      buffer.erase(0, length);
      {
        // Recorded before the handler runs and the answer goes out, so a client that has its
        // answer can count on finding the request in requests().
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      // Runs without the lock on the connection's thread, so a handler may be called by several
      // connections at once. Without a handler the answer is an empty 200.
      ServedAnswer answer = handler_ ? handler_(request) : ServedAnswer{};
      // The sleep doesn't look at stopping_, so the destructor waits for whatever is left of the
      // delay.
      if (answer.delay.count() > 0) std::this_thread::sleep_for(answer.delay);
      // Leaves without SSL_shutdown, so the client sees the connection cut and gets no TLS close
      // notice.
      if (answer.close_without_answer) break;
      if (!answer.raw.empty()) {
        if (SSL_write(ssl, answer.raw.data(), static_cast<int>(answer.raw.size())) > 0 && answer.hold_open) {
          char ignored[256];
          // Discards what the client sends until it closes; the destructor's shutdown ends the
          // blocked read too.
          while (!stopping_ && SSL_read(ssl, ignored, sizeof ignored) > 0) {
          }
        }
        (void)SSL_shutdown(ssl);
        break;
      }
      std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " Answer\r\n";
      for (const auto& [n, v] : answer.headers) out += n + ": " + v + "\r\n";
      // Announces the full size even when the body is cut: a body of 10 bytes is declared as 10,
      // but only 5 are sent before the connection closes.
      out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n\r\n";
      out += answer.cut_body ? answer.body.substr(0, answer.body.size() / 2) : answer.body;
      if (SSL_write(ssl, out.data(), static_cast<int>(out.size())) <= 0 || answer.cut_body) break;
      if (iequals(request.header("connection"), "close")) break;
    }
  }
done:
  // SSL_set_fd leaves the descriptor owned by the caller, so freeing the SSL object doesn't close
  // it.
  SSL_free(ssl);
  ::shutdown(fd, SHUT_RDWR);
  // Marking the entry and closing the descriptor happen under one lock, so nobody walking the list
  // can meet a number that has already been reused.
  std::lock_guard lock(mutex_);
  for (auto& open : open_fds_)
    if (open == fd) open = -1;
  ::close(fd);
}

SilentServer::SilentServer(bool ipv6) {
  if (ipv6) {
    listen_fd_ = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_addr = in6addr_loopback;
    socklen_t len = sizeof addr;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listen_fd_, 64) != 0)
      throw std::runtime_error("bind/listen on ::1 failed");
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin6_port);
  } else {
    listen_fd_ = listen_loopback(64, port_);
  }
  acceptor_ = std::thread([this] {
    while (true) {
      const int fd = accept_until(listen_fd_, stopping_);
      if (fd < 0) return;
      std::lock_guard lock(mutex_);
      // Kept open and unread, so the client sees a live connection on which nothing ever arrives.
      accepted_.push_back(fd);
    }
  });
}

SilentServer::~SilentServer() {
  stopping_ = true;
  acceptor_.join();
  // Needs no lock, since the acceptor was the only other user and has ended.
  for (int fd : accepted_) ::close(fd);
  ::close(listen_fd_);
}

FullBacklogListener::FullBacklogListener() {
  listen_fd_ = listen_loopback(0, port_);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port_);
  // With a queue of length 0 the first connection or two fill it; later
  // SYNs are dropped and connects hang.
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, because a connect that finds the queue full would otherwise hang the
    // constructor.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    (void)::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // Held until the destructor, so that these connections go on occupying the queue.
    fillers_.push_back(fd);
  }
  // Gives the kernel time to finish the first handshakes, so the queue is full before a test
  // connects.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

FullBacklogListener::~FullBacklogListener() {
  for (int fd : fillers_) ::close(fd);
  ::close(listen_fd_);
}

CertSwapProxy::CertSwapProxy(std::uint16_t upstream_port, std::string from, std::string to)
    : upstream_port_(upstream_port), from_(std::move(from)), to_(std::move(to)) {
  ::signal(SIGPIPE, SIG_IGN);
  listen_fd_ = listen_loopback(64, port_);
  acceptor_ = std::thread([this] {
    while (true) {
      const int fd = accept_until(listen_fd_, stopping_);
      if (fd < 0) return;
      std::lock_guard lock(mutex_);
      workers_.emplace_back([this, fd] { relay(fd); });
    }
  });
}

CertSwapProxy::~CertSwapProxy() {
  stop_connection_threads(stopping_, acceptor_, mutex_, fds_, workers_);
  // relay only shuts its sockets down. Closing them here, after the workers have been joined,
  // keeps a number in the list from being reused while stop_connection_threads may still act on
  // it.
  for (int fd : fds_) ::close(fd);
  ::close(listen_fd_);
}

void CertSwapProxy::relay(int client) {
  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  {
    // Both sockets are listed before the connect, so the destructor closes them even when relay
    // returns early.
    std::lock_guard lock(mutex_);
    fds_.push_back(client);
    fds_.push_back(server);
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(upstream_port_);
  if (::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
  std::string held;  // server bytes kept back until the certificate went by
  bool passing = false;
  pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
  char chunk[16384];
  // The flag also ends a worker that listed its sockets only after the destructor's shutdown pass.
  while (!stopping_) {
    if (::poll(fds, 2, 50) <= 0) continue;
    if (fds[0].revents != 0) {
      const ssize_t n = ::read(client, chunk, sizeof chunk);
      if (n <= 0 || ::send(server, chunk, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
    }
    if (fds[1].revents != 0) {
      const ssize_t n = ::read(server, chunk, sizeof chunk);
      if (n <= 0) break;
      held.append(chunk, static_cast<size_t>(n));
      if (!passing) {
        // The certificate may be split over several reads, so the search covers everything held
        // since the start of the stream.
        if (const size_t at = held.find(from_); at != std::string::npos) {
          const long delta = static_cast<long>(to_.size()) - static_cast<long>(from_.size());
          // Records from the start of the stream: find the one holding the certificate.
          size_t record = 0;
          // Each record has a 5-byte header whose last two bytes are the payload length, high byte
          // first. With a first record of 80 bytes and the certificate at 100, record moves from 0
          // to 85. The next header ends at 90, where the handshake message starts, exactly 10
          // bytes before the certificate.
          while (record + 5 <= at && record + 5 + ((static_cast<unsigned char>(held[record + 3]) << 8) |
                                                   static_cast<unsigned char>(held[record + 4])) < at)
            record += 5 + ((static_cast<unsigned char>(held[record + 3]) << 8) |
                           static_cast<unsigned char>(held[record + 4]));
          // Adds delta to a big-endian number in place: the bytes 02 BC (700) with a delta of -50
          // become 02 8A (650).
          const auto add = [&](size_t pos, int bytes) {
            long value = 0;
            for (int i = 0; i < bytes; ++i) value = (value << 8) | static_cast<unsigned char>(held[pos + i]);
            value += delta;
            for (int i = bytes - 1; i >= 0; --i, value >>= 8) held[pos + i] = static_cast<char>(value & 0xff);
          };
          // Type 11 is a Certificate message: one type byte and three 3-byte lengths precede the
          // first certificate. With equal sizes no length changes, and with any other layout the
          // bytes are swapped without mending.
          if (delta != 0 && at >= 10 && held[at - 10] == 11) {
            add(record + 3, 2);  // record length
            add(at - 9, 3);      // handshake message length
            add(at - 6, 3);      // certificate list length
            add(at - 3, 3);      // this certificate's length
          }
          held.replace(at, from_.size(), to_);
          swapped_ = true;
          passing = true;
        } else if (held.size() < from_.size() + 65536) {
          // Not found yet, so everything is held back and nothing reaches the client in this
          // round.
          continue;
        } else {
          // Gives up after 64 KiB more than the certificate's size and passes the stream on
          // unchanged; swapped() then stays false.
          passing = true;
        }
      }
      if (::send(client, held.data(), held.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(held.size())) break;
      held.clear();
    }
  }
  ::shutdown(client, SHUT_RDWR);
  ::shutdown(server, SHUT_RDWR);
}

ConnectProxy::ConnectProxy() {
  ::signal(SIGPIPE, SIG_IGN);
  listen_fd_ = listen_loopback(64, port_);
  acceptor_ = std::thread([this] {
    while (true) {
      const int fd = accept_until(listen_fd_, stopping_);
      if (fd < 0) return;
      std::lock_guard lock(mutex_);
      // Listed by the acceptor before the worker starts, so the destructor can wake a tunnel that
      // is still waiting for the request head.
      fds_.push_back(fd);
      workers_.emplace_back([this, fd] { tunnel(fd); });
    }
  });
}

ConnectProxy::~ConnectProxy() {
  stop_connection_threads(stopping_, acceptor_, mutex_, fds_, workers_);
  for (int fd : fds_) ::close(fd);
  ::close(listen_fd_);
}

std::vector<std::string> ConnectProxy::targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

void ConnectProxy::tunnel(int client) {
  std::string head;
  char chunk[16384];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::read(client, chunk, sizeof chunk);
    if (n <= 0) return;
    head.append(chunk, static_cast<size_t>(n));
  }
  // "CONNECT 127.0.0.1:port HTTP/1.1"; only loopback targets are served.
  const size_t s1 = head.find(' '), s2 = head.find(' ', s1 + 1);
  const std::string target = head.substr(s1 + 1, s2 - s1 - 1);
  {
    std::lock_guard lock(mutex_);
    // Recorded before the check below, so refused targets show up in targets() too.
    targets_.push_back(target);
  }
  const std::string prefix = "127.0.0.1:";
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  if (head.rfind("CONNECT ", 0) != 0 || target.rfind(prefix, 0) != 0) {
    const std::string refusal = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
    (void)::send(client, refusal.data(), refusal.size(), MSG_NOSIGNAL);
    return;
  }
  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  {
    std::lock_guard lock(mutex_);
    fds_.push_back(server);
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(std::stoi(target.substr(prefix.size()))));
  if (::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
  const std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
  if (::send(client, ok.data(), ok.size(), MSG_NOSIGNAL) < 0) return;
  pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
  while (!stopping_) {
    if (::poll(fds, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
      // Index 1 - i is the other end. When either side closes or fails, the whole tunnel ends,
      // with no half-open state.
      if (n <= 0 || ::send(fds[1 - i].fd, chunk, static_cast<size_t>(n), MSG_NOSIGNAL) != n) goto done;
    }
  }
done:
  ::shutdown(client, SHUT_RDWR);
  ::shutdown(server, SHUT_RDWR);
}

std::uint16_t refused_port() {
  std::uint16_t port = 0;
  // Lets the system pick a free port and then gives it up, so connects are refused for as long as
  // nothing else takes it.
  const int fd = listen_loopback(1, port);
  ::close(fd);
  return port;
}

}  // namespace vendaro::test
