/*
 * Serves and drives WebSockets for tests with Boost.Asio and Beast, behind calls that block the
 * test thread. WssTestServer and BrowserSocket each own a WsLoop, whose single thread does their
 * socket work; a test's call is turned into a coroutine, run there and waited for. What arrives on
 * a logged connection goes through read_loop into a WsEventLog, on which the test can wait.
 * Teardown has to close the sockets before the loop is joined, because the loop runs until no work
 * is left. ClosingListener and port_free_on_all use plain sockets instead.
 */
#include "support/ws_fixtures.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <optional>
#include <stdexcept>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace vendaro::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {
// Makes co_await return the error code as the first element of a tuple instead of throwing, so
// each step decides for itself what a failure means.
constexpr auto nothrow = asio::as_tuple(asio::use_awaitable);

bool iequals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

WsEvent event(WsEvent::Kind kind, std::string data) { return WsEvent{kind, std::move(data), -1, {}}; }

// The two ways a log can finish: a WebSocket close, or a read that failed without one.
bool is_end(const WsEvent& e) { return e.kind == WsEvent::Kind::close || e.kind == WsEvent::Kind::ended; }
}  // namespace

// ---- event log ----

void WsEventLog::add(WsEvent event) {
  // Stamped before the lock is taken, so waiting for it doesn't shift the recorded time.
  event.at = Clock::now();
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  // Notified after the lock is released, so a woken waiter can take it straight away.
  changed_.notify_all();
}

std::vector<WsEvent> WsEventLog::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

// Returns everything logged so far, which can be fewer than n after a timeout or an end. With a
// text and a close in the log, wait(3) returns those two at once. Pings and pongs count here, but
// not in wait_messages.
std::vector<WsEvent> WsEventLog::wait(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return events_.size() >= n || (!events_.empty() && is_end(events_.back())); });
  return events_;
}

std::optional<WsEvent> WsEventLog::wait_end(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  auto found = [&]() -> const WsEvent* {
    for (const auto& e : events_)
      if (is_end(e)) return &e;
    return nullptr;
  };
  changed_.wait_for(lock, timeout, [&] { return found() != nullptr; });
  // Copied while the lock is still held, because the pointer refers into events_, which add may
  // reallocate.
  if (auto* e = found()) return *e;
  return std::nullopt;
}

std::vector<std::string> WsEventLog::wait_messages(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Rebuilt from the whole log at every wake-up, so only text and binary events count towards n.
  auto collect = [&] {
    std::vector<std::string> out;
    for (const auto& e : events_)
      if (e.kind == WsEvent::Kind::text || e.kind == WsEvent::Kind::binary) out.push_back(e.data);
    return out;
  };
  changed_.wait_for(lock, timeout,
                    [&] { return collect().size() >= n || (!events_.empty() && is_end(events_.back())); });
  return collect();
}

// ---- the I/O thread every fixture runs on ----

class WsLoop {
 public:
  // The thread starts here and stays in io_.run() until finish releases the work guard.
  WsLoop() : thread_([this] { io_.run(); }) {}
  ~WsLoop() { finish(); }
  // Lets the loop run out: every socket must be closed by then.
  void finish() {
    // Without the guard, run() returns once the last pending operation is done; a socket still
    // waiting for data would block the join for good. A second call, as from the destructor, finds
    // the thread already joined and does nothing.
    work_.reset();
    if (thread_.joinable()) thread_.join();
  }
  asio::io_context& io() { return io_; }
  // Runs a coroutine on the loop and waits for it.
  template <class F>
  void run(F make) {
    // Must not be called from the loop's own thread, which would then wait for itself. The
    // coroutine may use make's captures and the caller's locals by reference, since this frame
    // stays until it has finished.
    std::promise<void> done;
    auto finished = done.get_future();
    asio::co_spawn(io_, make(), [&done](std::exception_ptr e) {
      if (e)
        done.set_exception(e);
      else
        done.set_value();
    });
    // Rethrows on the calling thread an exception that escaped the coroutine.
    finished.get();
  }

 private:
  asio::io_context io_;
  // Keeps run() from returning while there is nothing to do, such as before the first job.
  asio::executor_work_guard<asio::io_context::executor_type> work_{io_.get_executor()};
  // Declared last, so that io_ and work_ exist before the thread starts to use them.
  std::thread thread_;
};

// ---- one open WebSocket ----

class WsPeerImpl {
 public:
  // Hides the stream type, so that WsPeer works the same over the server's TLS stream and the
  // client's plain TCP stream.
  virtual ~WsPeerImpl() = default;
  virtual asio::awaitable<void> write(bool text, std::string data, std::size_t frame_size) = 0;
  virtual asio::awaitable<void> ping(std::string payload) = 0;
  virtual asio::awaitable<void> close(int code, std::string reason) = 0;
  virtual void drop() = 0;
  // Not owned: it points to the loop of the fixture that made the peer, so the peer can send only
  // while that fixture lives.
  WsLoop* loop = nullptr;
  WsEventLog log;
};

// Has to be created through make_shared, because read_loop and drop take a shared pointer to the
// object itself.
template <class Next>
class WsPeerOf : public WsPeerImpl, public std::enable_shared_from_this<WsPeerOf<Next>> {
 public:
  template <class... Args>
  explicit WsPeerOf(Args&&... args) : ws(std::forward<Args>(args)...) {
    ws.read_message_max(0);  // the tests send and expect large messages
    // Beast calls this while a read is in progress, so pings and pongs are logged only as long as
    // read_loop runs. Close frames are left to read_loop, which has their code and reason.
    ws.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      if (kind == websocket::frame_type::ping) log.add(event(WsEvent::Kind::ping, std::string(payload)));
      if (kind == websocket::frame_type::pong) log.add(event(WsEvent::Kind::pong, std::string(payload)));
    });
  }

  asio::awaitable<void> read_loop() {
    // Keeps the peer alive while a read is pending, even if every outside owner has let go.
    auto self = this->shared_from_this();
    beast::flat_buffer buffer;
    for (;;) {
      auto [ec, n] = co_await ws.async_read(buffer, nothrow);
      // Reported once the WebSocket was closed in the proper way; any other error, such as a
      // dropped connection, becomes an ended event with its message.
      if (ec == websocket::error::closed) {
        auto reason = ws.reason();
        WsEvent e{WsEvent::Kind::close, std::string(reason.reason.data(), reason.reason.size()), -1, {}};
        // A close frame without a code is logged as -1, the same value that close() takes to send
        // one.
        e.close_code = reason.code == websocket::close_code::none ? -1 : static_cast<int>(reason.code);
        log.add(std::move(e));
        co_return;
      }
      if (ec) {
        log.add(event(WsEvent::Kind::ended, ec.message()));
        co_return;
      }
      log.add(event(ws.got_text() ? WsEvent::Kind::text : WsEvent::Kind::binary, beast::buffers_to_string(buffer.data())));
      // async_read appends to the buffer, so without this the next message would begin with the
      // bytes of this one.
      buffer.consume(buffer.size());
    }
  }

  asio::awaitable<void> write(bool text, std::string data, std::size_t frame_size) override {
    ws.text(text);
    // With 0 the message goes out as one frame. Otherwise the write buffer size limits each frame:
    // 20 bytes with a frame_size of 8 are sent in frames of at most 8.
    ws.auto_fragment(frame_size != 0);
    if (frame_size != 0) ws.write_buffer_bytes(frame_size);
    // The result is dropped, so sending on a dead connection returns quietly and the failure shows
    // up in the log instead. data is the coroutine's own copy and lasts until the write is over.
    co_await ws.async_write(asio::buffer(data), nothrow);
  }
  asio::awaitable<void> ping(std::string payload) override {
    // The protocol limits the payload of a control frame to 125 bytes.
    co_await ws.async_ping(websocket::ping_data(payload.data(), payload.size()), nothrow);
  }
  asio::awaitable<void> close(int code, std::string reason) override {
    websocket::close_reason cr;
    // A negative code leaves the reason empty, which sends a close frame with neither code nor
    // text.
    if (code >= 0) cr = websocket::close_reason(static_cast<websocket::close_code>(code), reason);
    co_await ws.async_close(cr, nothrow);
  }
  void drop() override {
    // Posted, since the socket belongs to the loop's thread, and not waited for. No close frame is
    // sent, so the other side sees the connection break, and the pending read here fails and ends
    // read_loop.
    asio::post(loop->io(), [self = this->shared_from_this()] {
      boost::system::error_code ec;
      beast::get_lowest_layer(self->ws).socket().shutdown(tcp::socket::shutdown_both, ec);
      beast::get_lowest_layer(self->ws).socket().close(ec);
    });
  }

  websocket::stream<Next> ws;
};

// Like the other sending calls below, blocks until the loop has finished the operation, which is
// why the lambda can capture by reference.
void WsPeer::send_text(const std::string& text) {
  impl_->loop->run([&] { return impl_->write(true, text, 0); });
}
void WsPeer::send_binary(const std::string& bytes, std::size_t frame_size) {
  impl_->loop->run([&] { return impl_->write(false, bytes, frame_size); });
}
void WsPeer::ping(const std::string& payload) {
  impl_->loop->run([&] { return impl_->ping(payload); });
}
void WsPeer::close(int code, const std::string& reason) {
  impl_->loop->run([&] { return impl_->close(code, reason); });
}
void WsPeer::drop() { impl_->drop(); }
const WsEventLog& WsPeer::log() const { return impl_->log; }

// ---- the main PC's WSS server ----

using ServerPeer = WsPeerOf<beast::ssl_stream<beast::tcp_stream>>;

// Shared with the coroutines on the loop. The options, TLS context and acceptor are set up before
// the accept loop starts; the mutex guards the lists and the counter, which test threads read as
// well.
struct WssTestServer::State {
  WssServerOptions options;
  std::unique_ptr<asio::ssl::context> tls;
  std::unique_ptr<tcp::acceptor> acceptor;
  mutable std::mutex mutex;
  std::condition_variable opened;
  std::vector<Clock::time_point> accepted;
  std::vector<ServedRequest> requests;
  std::vector<std::shared_ptr<WsPeer>> peers;
  // Index of the next peer for next_peer. Peers already handed out stay in the list, so it only
  // goes up.
  std::size_t handed_out = 0;
  // Holds connections from before their TLS handshake on, so the destructor can also close those
  // that never became a peer. Being weak, the entries don't keep finished ones alive.
  std::vector<std::weak_ptr<ServerPeer>> live;
};

namespace {

// Takes one connection through the TLS handshake, the upgrade request and the WebSocket accept,
// then echoes or logs its messages. The request is read separately from the accept, so that it can
// be recorded, delayed or refused first.
asio::awaitable<void> serve_wss(std::shared_ptr<WssTestServer::State> state, WsLoop* loop, tcp::socket socket) {
  auto peer = std::make_shared<ServerPeer>(beast::tcp_stream(std::move(socket)), *state->tls);
  peer->loop = loop;
  {
    std::lock_guard lock(state->mutex);
    state->live.push_back(peer);
  }
  auto& tls = peer->ws.next_layer();
  auto [hec] = co_await tls.async_handshake(asio::ssl::stream_base::server, nothrow);
  if (hec) co_return;
  beast::flat_buffer buffer;
  bhttp::request<bhttp::string_body> request;
  auto [rec, rn] = co_await bhttp::async_read(tls, buffer, request, nothrow);
  if (rec) co_return;
  ServedRequest served;
  served.method = std::string(request.method_string());
  served.target = std::string(request.target());
  for (const auto& f : request) served.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
  {
    std::lock_guard lock(state->mutex);
    // Recorded before the delay and the refusal, so refused upgrades are listed too.
    state->requests.push_back(served);
  }
  if (state->options.handshake_delay.count() > 0) {
    // A timer rather than a sleep, which would stop every other connection on the loop's only
    // thread. Closing the socket doesn't cancel it, so the server's destructor waits for the rest
    // of the delay.
    asio::steady_timer timer(co_await asio::this_coro::executor, state->options.handshake_delay);
    co_await timer.async_wait(nothrow);
  }
  if (state->options.refuse_status != 0) {
    // 11 is Beast's way of writing HTTP/1.1.
    bhttp::response<bhttp::string_body> answer{static_cast<bhttp::status>(state->options.refuse_status), 11};
    answer.set(bhttp::field::content_type, "application/json");
    answer.body() = state->options.refuse_body;
    answer.prepare_payload();
    co_await bhttp::async_write(tls, answer, nothrow);
    co_await tls.async_shutdown(nothrow);
    co_return;
  }
  // Puts the fixed protocol "events" in the answer, whatever the client asked for. It must be set
  // before the accept, which builds that answer.
  if (state->options.answer_subprotocol)
    peer->ws.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(bhttp::field::sec_websocket_protocol, "events"); }));
  // Takes the request already read above, since its bytes are no longer in the stream.
  auto [aec] = co_await peer->ws.async_accept(request, nothrow);
  if (aec) co_return;
  if (state->options.echo) {
    // An echoing connection logs nothing and is not added to peers, so next_peer doesn't return
    // it.
    peer->ws.control_callback();
    beast::flat_buffer message;
    for (;;) {
      auto [ec, n] = co_await peer->ws.async_read(message, nothrow);
      if (ec) co_return;
      // Answers in the kind that came in: text for text, binary for binary.
      peer->ws.text(peer->ws.got_text());
      auto [wec, wn] = co_await peer->ws.async_write(message.data(), nothrow);
      if (wec) co_return;
      message.consume(message.size());
    }
  }
  {
    std::lock_guard lock(state->mutex);
    // Published only after the accept succeeded, so next_peer returns only connections whose
    // WebSocket was opened.
    state->peers.push_back(std::make_shared<WsPeer>(peer));
  }
  state->opened.notify_all();
  co_await peer->read_loop();
}

asio::awaitable<void> accept_wss(std::shared_ptr<WssTestServer::State> state, WsLoop* loop) {
  for (;;) {
    auto [ec, socket] = co_await state->acceptor->async_accept(nothrow);
    // Closing the acceptor in the destructor makes the pending accept fail, which ends this loop.
    if (ec) co_return;
    {
      std::lock_guard lock(state->mutex);
      // Stamped at the TCP accept, so connections that later fail the TLS handshake count as well.
      state->accepted.push_back(Clock::now());
    }
    // Each connection gets its own coroutine, so a slow handshake doesn't hold up the next accept.
    asio::co_spawn(loop->io(), serve_wss(state, loop, std::move(socket)), asio::detached);
  }
}

}  // namespace

WssTestServer::WssTestServer(TestCert cert, WssServerOptions options)
    : state_(std::make_shared<State>()), loop_(std::make_unique<WsLoop>()) {
  state_->options = options;
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (SSL_CTX_use_certificate(ctx, cert.cert.get()) != 1 || SSL_CTX_use_PrivateKey(ctx, cert.key.get()) != 1) {
    SSL_CTX_free(ctx);
    throw std::runtime_error("test certificate not usable");
  }
  // From here on the asio context owns ctx and frees it; until then the failure path above has to
  // do so.
  state_->tls = std::make_unique<asio::ssl::context>(ctx);
  state_->acceptor = std::make_unique<tcp::acceptor>(loop_->io());
  tcp::endpoint endpoint(asio::ip::make_address(options.address), options.port);
  state_->acceptor->open(endpoint.protocol());
  // Lets a test start a server again on a port whose earlier connections still linger in
  // TIME_WAIT.
  state_->acceptor->set_option(tcp::acceptor::reuse_address(true));
  state_->acceptor->bind(endpoint);
  state_->acceptor->listen();
  // With port 0 in the options, this is the port the system picked.
  port_ = state_->acceptor->local_endpoint().port();
  asio::co_spawn(loop_->io(), accept_wss(state_, loop_.get()), asio::detached);
}

WssTestServer::~WssTestServer() {
  std::promise<void> closed;
  // The sockets are closed on the loop's thread, where the coroutines use them. Their pending
  // operations then fail and the coroutines return, which finish needs in order to join. Waiting
  // on closed keeps the captured locals alive until the job has run.
  asio::post(loop_->io(), [this, &closed] {
    boost::system::error_code ec;
    state_->acceptor->close(ec);
    std::lock_guard lock(state_->mutex);
    for (auto& weak : state_->live)
      if (auto peer = weak.lock()) beast::get_lowest_layer(peer->ws).socket().close(ec);
    closed.set_value();
  });
  closed.get_future().wait();
  loop_->finish();
  // The acceptor and the peers' streams refer to the loop's io_context, so they go before loop_.
  state_->acceptor.reset();
  state_->peers.clear();
  state_->live.clear();
  loop_.reset();
}

std::vector<Clock::time_point> WssTestServer::accepted() const {
  std::lock_guard lock(state_->mutex);
  return state_->accepted;
}

std::vector<ServedRequest> WssTestServer::upgrade_requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

// Hands out each opened peer once, in the order of opening, and returns null if none is left when
// the timeout runs out.
std::shared_ptr<WsPeer> WssTestServer::next_peer(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  if (!state_->opened.wait_for(lock, timeout, [&] { return state_->peers.size() > state_->handed_out; }))
    return nullptr;
  return state_->peers[state_->handed_out++];
}

// ---- a listener that closes every connection at once ----

ClosingListener::ClosingListener(const std::string& address, std::uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  ::inet_pton(AF_INET, address.c_str(), &addr.sin_addr);
  addr.sin_port = htons(port);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0)
    throw std::runtime_error("closing listener: bind failed");
  socklen_t len = sizeof addr;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] {
    while (!stopping_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) {
          {
            std::lock_guard lock(mutex_);
            // Noted before the close, so a client that has seen the close finds its connection in
            // accepted().
            accepted_.push_back(Clock::now());
          }
          ::close(c);
        }
      }
    }
  });
}

ClosingListener::~ClosingListener() {
  stopping_ = true;
  // Joined before the socket is closed, since the thread polls it; the 20 ms poll limits the wait.
  thread_.join();
  ::close(fd_);
}

std::vector<Clock::time_point> ClosingListener::accepted() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

std::uint16_t port_free_on_all(const std::vector<std::string>& addresses) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::vector<int> fds;
    std::uint16_t port = 0;
    bool ok = true;
    for (const auto& address : addresses) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      fds.push_back(fd);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      ::inet_pton(AF_INET, address.c_str(), &addr.sin_addr);
      addr.sin_port = htons(port);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ok = false;
        break;
      }
      socklen_t len = sizeof addr;
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
      port = ntohs(addr.sin_port);
    }
    // Sockets stay bound until all addresses are tried, then are released so that the caller can
    // bind. Nothing reserves the port after that. An empty list returns port 0.
    for (int fd : fds) ::close(fd);
    if (ok) return port;
  }
  throw std::runtime_error("no common free port");
}

// ---- the browser-like client ----

std::string BrowserHandshake::header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (iequals(n, name)) return v;
  return {};
}

// Tells a missing header from an empty one, which header() can't.
bool BrowserHandshake::has(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (iequals(n, name)) return true;
  return false;
}

using ClientPeer = WsPeerOf<beast::tcp_stream>;

BrowserSocket::BrowserSocket(std::uint16_t port, const std::string& target,
                             std::vector<std::pair<std::string, std::string>> extra_headers)
    : loop_(std::make_unique<WsLoop>()) {
  auto peer = std::make_shared<ClientPeer>(loop_->io());
  peer->loop = loop_.get();
  bool opened = false;
  // Connects and does the handshake on the loop while the constructor waits, so the coroutine can
  // fill in members and locals by reference.
  loop_->run([&]() -> asio::awaitable<void> {
    auto& tcp_stream = peer->ws.next_layer();
    auto [cec] = co_await tcp_stream.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), nothrow);
    // When the connect fails, handshake_ keeps its initial values and no peer is made.
    if (cec) co_return;
    peer->ws.set_option(websocket::stream_base::decorator([extra_headers](websocket::request_type& req) {
      // set replaces a field of the same name, so a test can override a header that Beast wrote.
      for (const auto& [n, v] : extra_headers) req.set(n, v);
    }));
    websocket::response_type answer;
    auto [hec] = co_await peer->ws.async_handshake(answer, "127.0.0.1:" + std::to_string(port), target, nothrow);
    // Copied whether or not the upgrade succeeded, so a test can look at the status and headers of
    // a refusal.
    handshake_.status = answer.result_int();
    for (const auto& f : answer) handshake_.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    handshake_.body = answer.body();
    opened = !hec;
  });
  // Without an open WebSocket there is no peer_ and no read loop; handshake_ tells what happened.
  if (!opened) return;
  opened_at_ = Clock::now();
  peer_ = std::make_shared<WsPeer>(peer);
  asio::co_spawn(loop_->io(), peer->read_loop(), asio::detached);
}

BrowserSocket::~BrowserSocket() {
  // Posts the close of the socket, which ends read_loop, so that finish can join the thread. peer_
  // goes before loop_, as its stream uses the loop's io_context.
  if (peer_) peer_->drop();
  loop_->finish();
  peer_.reset();
  loop_.reset();
}

}  // namespace vendaro::test
