#include "pairing/main_pc_client.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "pairing/tls_trust.h"
#include "platform/env.h"
#include "platform/socket_options.h"
#include "text/letter_case.h"

namespace asio = boost::asio;

namespace vendaro::pairing {

namespace {

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void ensure_curl_global() { static CurlGlobal global; }

struct ProxySettings {
  std::optional<std::string> proxy;  // nothing: direct connections
  std::optional<std::string> no_proxy;
};

std::optional<std::string> first_set(std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (auto value = platform::env_var(name); value && !value->empty()) return value;
  return std::nullopt;
}

// Every main-PC URL is https, so the http-only variables never apply.
ProxySettings proxies_from_environment() {
  return {first_set({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}),
          first_set({"no_proxy", "NO_PROXY"})};
}

bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool valid_header(const std::string& name, const std::string& value) {
  if (name.empty()) return false;
  for (char c : name)
    if (!is_token_char(c)) return false;
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

SendFailure::Kind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_PROXY:
      return SendFailure::Kind::connect;
    case CURLE_OPERATION_TIMEDOUT:
      return SendFailure::Kind::timeout;
    default:
      return SendFailure::Kind::other;
  }
}

}  // namespace

// One transfer in flight.
struct Op {
  std::uint64_t id = 0;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  MainPcRequest request;
  MainPcAnswer answer;
  bool head_done = false;  // the final answer's head has fully arrived
  std::optional<SendFailure> early_failure;
  char error_buffer[CURL_ERROR_SIZE] = {};
  asio::any_io_executor work;  // keeps the caller's run time alive
  // Only ever move-constructed: the move assignment of Boost 1.81's
  // any_completion_handler recurses without end.
  std::shared_ptr<asio::any_completion_handler<void(MainPcResult)>> handler;
  std::shared_ptr<MainPcClient> owner;  // released on the caller's executor

  ~Op() {
    if (header_list != nullptr) curl_slist_free_all(header_list);
    if (easy != nullptr) curl_easy_cleanup(easy);
  }
};

// Easy handles kept for the next requests: making one per request (with its
// buffers) cost about a tenth of the relay's time under load.
constexpr std::size_t IDLE_EASY_HANDLES = 64;
constexpr long POOLED_CONNECTIONS = 64;

// Transfers are spread over this many lanes of their own threads, so one
// thread's TLS and libcurl work does not cap the relay.
constexpr std::size_t LANES = 3;

// A socket libcurl asked us to watch. Asio only waits on it: libcurl opens
// and closes it, so the descriptor is released before libcurl closes it.
struct Watch {
  using Strand = asio::strand<asio::io_context::executor_type>;
  explicit Watch(const Strand& strand, curl_socket_t socket) : descriptor(strand), fd(socket) {}
  asio::posix::basic_stream_descriptor<Strand> descriptor;
  curl_socket_t fd;
  int wanted = 0;  // CURL_POLL_IN / CURL_POLL_OUT bits
  bool reading = false, writing = false, gone = false;
};

// One libcurl multi handle driven by its socket and timer callbacks on a
// strand: a wake-up touches only the sockets that are ready instead of every
// transfer in flight. A lane runs either on a thread of its own or on a relay
// worker's context, where a caller's request is sent and its answer read
// without leaving the worker's thread.
struct Lane : std::enable_shared_from_this<Lane> {
  std::shared_ptr<const Pinned> pinned;
  MainPcClientLimits limits;
  ProxySettings proxies;
  CURLM* multi = nullptr;
  CURLSH* share = nullptr;
  using Strand = asio::strand<asio::io_context::executor_type>;
  using Timer =
      asio::basic_waitable_timer<std::chrono::steady_clock, asio::wait_traits<std::chrono::steady_clock>, Strand>;
  // What belongs to the context the lane runs on.
  struct Io {
    explicit Io(asio::io_context& context) : strand(asio::make_strand(context)) {}
    Strand strand;
    Timer timer{strand};
    Timer idle_timer{strand};
  };
  Lane(asio::io_context& context, const asio::execution_context* host) : host(host), io(std::in_place, context) {}
  const asio::execution_context* host;  // the worker whose callers it serves; null: its own thread
  std::optional<Io> io;                 // gone once the lane left a destroyed context
  std::optional<std::chrono::steady_clock::time_point> deadline;  // libcurl's
  bool timer_armed = false, timeout_posted = false;
  std::atomic<int> in_flight{0};  // submitted and not yet completed

  // Touched on the lane's thread only.
  std::unordered_map<std::uint64_t, std::shared_ptr<Op>> running;
  std::unordered_map<curl_socket_t, std::shared_ptr<Watch>> watches;
  std::unordered_set<curl_socket_t> connections;  // opened here, closed through on_close_socket
  std::vector<CURL*> idle_easies;
  std::chrono::steady_clock::time_point last_active = std::chrono::steady_clock::now();
  bool pooled = false, idle_armed = false;

  ~Lane() {
    shut_down();
    if (share != nullptr) curl_share_cleanup(share);
  }

  // Closes the pool and ends every wait, so the handlers still queued hold
  // the last references. Every transfer holds its client, so none runs here.
  void shut_down() {
    deadline.reset();
    if (io) {
      io->timer.cancel();
      io->idle_timer.cancel();
    }
    for (auto& [id, op] : running) curl_multi_remove_handle(multi, op->easy);
    running.clear();
    for (CURL* easy : idle_easies) curl_easy_cleanup(easy);
    idle_easies.clear();
    if (multi != nullptr) curl_multi_cleanup(multi);
    multi = nullptr;
    for (auto& [fd, watch] : watches) {
      watch->gone = true;
      (void)watch->descriptor.release();
    }
    watches.clear();
  }

  // Its context is being destroyed, while the client may live on.
  void leave_host() {
    shut_down();
    io.reset();
  }

  bool start_multi() {
    multi = curl_multi_init();
    if (multi == nullptr) return false;
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Lane::on_socket_wanted);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Lane::on_timer_wanted);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    // By default the pool shrinks to four connections per transfer in
    // flight, so a burst of callers is followed by new handshakes.
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, POOLED_CONNECTIONS);
    return true;
  }

  void submit(std::shared_ptr<Op> op) {
    if (!io) {
      complete(op, SendFailure{SendFailure::Kind::other, "the request could not be started"});
      return;
    }
    asio::dispatch(io->strand,
                   [self = shared_from_this(), op = std::move(op)]() mutable { self->start(std::move(op)); });
  }

  void cancel(std::uint64_t id) {
    if (io) asio::post(io->strand, [self = shared_from_this(), id] { self->cancel_now(id); });
  }

  static int on_socket_wanted(CURL*, curl_socket_t fd, int what, void* user, void*) {
    auto* self = static_cast<Lane*>(user);
    auto& watch = self->watches[fd];
    if (what == CURL_POLL_REMOVE) {
      // A pooled connection stays registered with the reactor until libcurl
      // closes it (through on_close_socket); a wait still armed on it is
      // ignored when it fires. Other sockets are closed without a word.
      if (watch && self->connections.contains(fd))
        watch->wanted = 0;
      else
        self->forget(fd);
      return 0;
    }
    if (!watch) {
      watch = std::make_shared<Watch>(self->io->strand, fd);
      boost::system::error_code ec;
      watch->descriptor.assign(fd, ec);
      if (ec) {
        self->watches.erase(fd);
        return -1;
      }
    }
    watch->wanted = what;
    self->arm(watch);
    return 0;
  }

  // libcurl moves its deadline several times per request; the reactor's
  // timer is reset only when the deadline comes sooner than the one it
  // waits for (each reset is a system call).
  static int on_timer_wanted(CURLM*, long timeout_ms, void* user) {
    auto* self = static_cast<Lane*>(user);
    if (timeout_ms < 0) {
      self->deadline.reset();
      return 0;
    }
    if (timeout_ms == 0) {
      self->deadline.reset();
      if (!self->timeout_posted) {
        self->timeout_posted = true;
        asio::post(self->io->strand, [self = self->shared_from_this()] {
          if (!self->timeout_posted) return;  // acted on already
          self->timeout_posted = false;
          self->act_on_timeout();
        });
      }
      return 0;
    }
    const auto when = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    self->deadline = when;
    auto& timer = self->io->timer;
    if (self->timer_armed && timer.expiry() <= when) return 0;
    self->timer_armed = true;
    timer.expires_at(when);
    timer.async_wait([self = self->shared_from_this()](boost::system::error_code ec) {
      if (ec == asio::error::operation_aborted) return;  // re-armed sooner
      self->timer_armed = false;
      self->on_timer_fired();
    });
    return 0;
  }

  void on_timer_fired() {
    if (!deadline) return;
    if (*deadline > std::chrono::steady_clock::now()) {
      timer_armed = true;
      io->timer.expires_at(*deadline);
      io->timer.async_wait([self = shared_from_this()](boost::system::error_code ec) {
        if (ec == asio::error::operation_aborted) return;
        self->timer_armed = false;
        self->on_timer_fired();
      });
      return;
    }
    deadline.reset();
    act_on_timeout();
  }

  void act_on_timeout() {
    if (multi == nullptr) return;
    int still_running = 0;
    curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &still_running);
    finish_done();
  }

  static curl_socket_t on_open_socket(void* user, curlsocktype, curl_sockaddr* address) {
    const curl_socket_t fd = ::socket(address->family, address->socktype, address->protocol);
    if (fd != CURL_SOCKET_BAD) static_cast<Lane*>(user)->connections.insert(fd);
    return fd;
  }

  static int on_close_socket(void* user, curl_socket_t fd) {
    auto* self = static_cast<Lane*>(user);
    self->connections.erase(fd);
    self->forget(fd);
    return ::close(fd);
  }

  void forget(curl_socket_t fd) {
    const auto it = watches.find(fd);
    if (it == watches.end()) return;
    it->second->gone = true;
    // Cancels the waits; the descriptor stays libcurl's.
    (void)it->second->descriptor.release();
    watches.erase(it);
  }

  // Asio's reactor reports edges, but every wait it arms re-registers the
  // descriptor, and the kernel then reports data that arrived while no wait
  // was armed (libcurl does not always read a socket dry): no poll of our own.
  void arm(const std::shared_ptr<Watch>& watch) {
    if (watch->gone) return;
    arm_direction(watch, CURL_CSELECT_IN);
    arm_direction(watch, CURL_CSELECT_OUT);
  }

  void arm_direction(const std::shared_ptr<Watch>& watch, int direction) {
    const bool in = direction == CURL_CSELECT_IN;
    bool& waiting = in ? watch->reading : watch->writing;
    if (!(watch->wanted & (in ? CURL_POLL_IN : CURL_POLL_OUT)) || waiting) return;
    waiting = true;
    watch->descriptor.async_wait(
        in ? asio::posix::descriptor_base::wait_read : asio::posix::descriptor_base::wait_write,
        [self = shared_from_this(), watch, direction](boost::system::error_code ec) {
          self->on_ready(watch, direction, ec);
        });
  }

  void on_ready(const std::shared_ptr<Watch>& watch, int direction, boost::system::error_code ec) {
    const bool in = direction == CURL_CSELECT_IN;
    (in ? watch->reading : watch->writing) = false;
    if (watch->gone || ec == asio::error::operation_aborted) return;
    if (!(watch->wanted & (in ? CURL_POLL_IN : CURL_POLL_OUT))) return;
    int still_running = 0;
    curl_multi_socket_action(multi, watch->fd, ec ? CURL_CSELECT_ERR : direction, &still_running);
    finish_done();
    arm(watch);
  }

  // Replaces the multi handle (closing its connections) once the pool sat
  // idle for the limit: libcurl drops an old connection only when it would
  // reuse it.
  void watch_idle_pool() {
    if (idle_armed || !pooled) return;
    idle_armed = true;
    io->idle_timer.expires_at(last_active + limits.idle_pooled);
    io->idle_timer.async_wait([self = shared_from_this()](boost::system::error_code ec) {
      if (ec) return;
      self->idle_armed = false;
      if (!self->running.empty() || self->multi == nullptr) return;
      if (std::chrono::steady_clock::now() - self->last_active < self->limits.idle_pooled) {
        self->watch_idle_pool();
        return;
      }
      self->deadline.reset();
      curl_multi_cleanup(self->multi);
      self->multi = nullptr;
      self->pooled = false;
      if (!self->start_multi()) self->multi = nullptr;
    });
  }

  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* op = static_cast<Op*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      // A new answer (an interim one, or after a redirect) starts over.
      op->answer.headers.clear();
      op->answer.body.clear();
      op->head_done = false;
      const size_t space = line.find(' ');
      op->answer.status = space == line.npos ? 0 : static_cast<unsigned>(std::atoi(std::string(line.substr(space + 1, 3)).c_str()));
    } else if (line.empty()) {
      op->head_done = op->answer.status >= 200;
    } else if (const size_t colon = line.find(':'); colon != line.npos && !op->head_done) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      op->answer.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return size * count;
  }

  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    static_cast<Op*>(user)->answer.body.append(data, size * count);
    return size * count;
  }

  static CURLcode on_ssl_ctx(CURL*, void* ssl_ctx, void* user) {
    // libcurl has OpenSSL free a connection's buffers whenever it is idle,
    // which allocates them anew for every request on a pooled connection.
    SSL_CTX_clear_mode(static_cast<SSL_CTX*>(ssl_ctx), SSL_MODE_RELEASE_BUFFERS);
    apply_pinned_tls(static_cast<SSL_CTX*>(ssl_ctx), static_cast<Lane*>(user)->pinned);
    return CURLE_OK;
  }

  static int on_socket(void*, curl_socket_t fd, curlsocktype purpose) {
    if (purpose == CURLSOCKTYPE_IPCXN) {
      const int probes = 3;
      (void)setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
      // A pooled connection to an address that vanished fails soon instead
      // of holding the request for the whole-request limit.
      (void)platform::limit_unacknowledged_data(fd, MAIN_PC_UNACKNOWLEDGED_LIMIT);
    }
    return CURL_SOCKOPT_OK;
  }

  // Takes the finished transfer's handle back. Its lane-wide options stay
  // (setting them anew cost more than the transfer's own work); what the
  // request set is cleared.
  void recycle(Op& op) {
    if (op.easy == nullptr) return;
    if (idle_easies.size() < IDLE_EASY_HANDLES) {
      CURL* e = op.easy;
      curl_easy_setopt(e, CURLOPT_PRIVATE, nullptr);
      curl_easy_setopt(e, CURLOPT_ERRORBUFFER, nullptr);
      curl_easy_setopt(e, CURLOPT_HEADERDATA, nullptr);
      curl_easy_setopt(e, CURLOPT_WRITEDATA, nullptr);
      curl_easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, nullptr);
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, nullptr);
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);  // also ends HEAD's "no body"
      idle_easies.push_back(e);
    } else {
      curl_easy_cleanup(op.easy);
    }
    op.easy = nullptr;
  }

  // Builds the easy handle; false leaves early_failure set.
  bool prepare(Op& op) {
    bool fresh = false;
    if (!idle_easies.empty()) {
      op.easy = idle_easies.back();
      idle_easies.pop_back();
    } else {
      op.easy = curl_easy_init();
      fresh = true;
    }
    if (op.easy == nullptr) {
      op.early_failure = SendFailure{SendFailure::Kind::other, "the request could not be prepared"};
      return false;
    }
    CURL* e = op.easy;
    const auto& r = op.request;
    if (fresh) set_lane_options(e);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &op);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, op.error_buffer);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &op);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &op);
    if (curl_easy_setopt(e, CURLOPT_URL, r.url.c_str()) != CURLE_OK) {
      op.early_failure = SendFailure{SendFailure::Kind::other, "\"" + r.url + "\" is not a valid address"};
      return false;
    }
    return set_request_options(op);
  }

  // What every transfer of the lane shares.
  void set_lane_options(CURL* e) {
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SHARE, share);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.whole_request.count()));
    curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, static_cast<long>(limits.idle_pooled.count()));
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(e, CURLOPT_TCP_KEEPIDLE, 15L);
    curl_easy_setopt(e, CURLOPT_TCP_KEEPINTVL, 15L);
    curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, &Lane::on_socket);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &Lane::on_open_socket);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &Lane::on_close_socket);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // The pin is the only authority: no CA store, no host-name check.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(e, CURLOPT_SSL_ENABLE_ALPN, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &Lane::on_ssl_ctx);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(e, CURLOPT_PROXY, proxies.proxy ? proxies.proxy->c_str() : "");
    if (proxies.no_proxy) curl_easy_setopt(e, CURLOPT_NOPROXY, proxies.no_proxy->c_str());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Lane::on_header);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Lane::on_body);
  }

  // Headers, method and body of this request.
  bool set_request_options(Op& op) {
    CURL* e = op.easy;
    const auto& r = op.request;
    bool has_content_type = false, has_expect = false;
    for (const auto& [name, value] : r.headers) {
      if (!valid_header(name, value)) {
        op.early_failure =
            SendFailure{SendFailure::Kind::other, "the header \"" + name + "\" has no valid value"};
        return false;
      }
      has_content_type |= text::equals_ignoring_ascii_case(name, "content-type");
      has_expect |= text::equals_ignoring_ascii_case(name, "expect");
      // "Name;" is libcurl's way to send a header with an empty value.
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      op.header_list = curl_slist_append(op.header_list, line.c_str());
    }
    // libcurl would add a form content type and "Expect: 100-continue".
    if (!has_content_type) op.header_list = curl_slist_append(op.header_list, "Content-Type:");
    if (!has_expect) op.header_list = curl_slist_append(op.header_list, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, op.header_list);

    const std::string& method = r.method;
    if (r.body && !r.body->empty()) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body->data());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body->size()));
      if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "HEAD") {
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (method != "GET") {
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    return true;
  }

  void complete(const std::shared_ptr<Op>& op, MainPcResult result, bool inline_ok = false) {
    in_flight.fetch_sub(1, std::memory_order_relaxed);
    // any_completion_executor cannot be posted to in this Boost; the caller's
    // executor is where the handler belongs.
    auto executor = op->work;
    auto handler = std::move(op->handler);
    auto run = [handler, result = std::make_shared<MainPcResult>(std::move(result)),
                owner = std::move(op->owner), work = std::move(op->work)]() mutable {
      asio::get_associated_cancellation_slot(*handler).clear();
      std::move (*handler)(std::move(*result));
    };
    if (inline_ok)
      asio::dispatch(executor, std::move(run));
    else
      asio::post(executor, std::move(run));
  }

  MainPcResult result_of(Op& op, CURLcode code) {
    if (code == CURLE_OK) return std::move(op.answer);
    const auto kind = kind_of(code);
    if (op.head_done && kind != SendFailure::Kind::connect) {
      op.answer.body.clear();
      op.answer.body_complete = false;
      return std::move(op.answer);
    }
    if (code == CURLE_PEER_FAILED_VERIFICATION) return SendFailure{kind, std::string(CERTIFICATE_CHANGED)};
    std::string text = op.error_buffer[0] != '\0' ? op.error_buffer : curl_easy_strerror(code);
    return SendFailure{kind, std::move(text)};
  }

  void start(std::shared_ptr<Op> op) {
    if (multi == nullptr || !prepare(*op) || curl_multi_add_handle(multi, op->easy) != CURLM_OK) {
      recycle(*op);
      complete(op, op->early_failure.value_or(
                       SendFailure{SendFailure::Kind::other, "the request could not be started"}));
      return;
    }
    pooled = true;
    running.emplace(op->id, std::move(op));
    // A new transfer asks to be driven at once: send it now rather than after
    // whatever else is queued on this context.
    if (timeout_posted) {
      timeout_posted = false;
      act_on_timeout();
    }
  }

  void cancel_now(std::uint64_t id) {
    const auto it = running.find(id);
    if (it == running.end()) return;
    auto op = it->second;
    running.erase(it);
    curl_multi_remove_handle(multi, op->easy);
    recycle(*op);
    complete(op, SendFailure{SendFailure::Kind::other, "the request was cancelled"});
    went_quiet();
  }

  void finish_done() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      Op* raw = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
      const CURLcode code = message->data.result;
      const auto it = running.find(raw->id);
      if (it == running.end()) continue;
      auto op = it->second;
      running.erase(it);
      curl_multi_remove_handle(multi, op->easy);
      MainPcResult result = result_of(*op, code);
      recycle(*op);
      complete(op, std::move(result), true);
    }
    went_quiet();
  }

  void went_quiet() {
    if (!running.empty()) return;
    last_active = std::chrono::steady_clock::now();
    watch_idle_pool();
  }
};

// Lanes on a relay worker's context leave it when the context is destroyed,
// even if their client outlives it: their strand, timers and waits belong to
// the context. Registered after the services the lanes use, so it is shut
// down before them.
class HostedLanes : public asio::execution_context::service {
 public:
  inline static asio::execution_context::id id;
  explicit HostedLanes(asio::execution_context& owner) : service(owner) {}

  void add(const std::shared_ptr<Lane>& lane) {
    std::lock_guard lock(mutex_);
    std::erase_if(lanes_, [](const std::weak_ptr<Lane>& gone) { return gone.expired(); });
    lanes_.push_back(lane);
  }

 private:
  void shutdown() override {
    std::vector<std::weak_ptr<Lane>> lanes;
    {
      std::lock_guard lock(mutex_);
      lanes.swap(lanes_);
    }
    for (auto& weak : lanes)
      if (auto lane = weak.lock()) lane->leave_host();
  }

  std::mutex mutex_;
  std::vector<std::weak_ptr<Lane>> lanes_;
};

// A thread of its own for lanes that run on no relay worker.
struct LaneThread {
  asio::io_context context{1};
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{context.get_executor()};
  std::thread thread;
};

struct MainPcClient::Engine {
  // Declared first, so the contexts go last, with the handlers they hold.
  std::vector<std::unique_ptr<LaneThread>> threads;
  std::vector<std::shared_ptr<Lane>> host_lanes;  // one per relay worker
  std::vector<std::shared_ptr<Lane>> own_lanes;
  std::atomic<std::uint64_t> next_id{1};

  ~Engine() {
    for (auto* lanes : {&host_lanes, &own_lanes})
      for (auto& lane : *lanes)
        if (lane->io) asio::post(lane->io->strand, [lane] { lane->shut_down(); });
    host_lanes.clear();
    own_lanes.clear();
    for (auto& own : threads) {
      own->work.reset();  // run() returns once the shut-down waits have ended
      if (!own->thread.joinable()) continue;
      if (own->thread.get_id() == std::this_thread::get_id()) {
        own->thread.detach();
        (void)own.release();  // still running below us
      } else {
        own->thread.join();
      }
    }
  }

  // The caller's own worker lane while nothing else is in flight, so a lone
  // caller is answered without a thread hop. Under load the workers keep to
  // the callers' side (with 32 callers they were the limit, the own lanes at
  // 60-80%): the least busy own lane, the first on a tie, so requests one
  // after another keep using the first lane's pooled connection.
  Lane& pick(const asio::any_io_executor& caller) {
    Lane* best = own_lanes.front().get();
    int busiest = 0;
    for (auto& lane : own_lanes) {
      const int load = lane->in_flight.load(std::memory_order_relaxed);
      busiest = std::max(busiest, load);
      if (load < best->in_flight.load(std::memory_order_relaxed)) best = lane.get();
    }
    if (busiest == 0 && !host_lanes.empty()) {
      const auto* context = &asio::query(caller, asio::execution::context);
      for (auto& lane : host_lanes)
        if (lane->host == context && lane->in_flight.load(std::memory_order_relaxed) == 0) {
          lane->in_flight.fetch_add(1, std::memory_order_relaxed);
          return *lane;
        }
    }
    best->in_flight.fetch_add(1, std::memory_order_relaxed);
    return *best;
  }
};

MainPcClient::~MainPcClient() = default;

void MainPcClient::async_send(MainPcRequest request, asio::any_io_executor executor,
                              asio::any_completion_handler<void(MainPcResult)> handler) {
  auto op = std::make_shared<Op>();
  op->id = engine_->next_id++;
  op->request = std::move(request);
  op->work = asio::prefer(executor, asio::execution::outstanding_work.tracked);
  op->owner = shared_from_this();
  auto slot = asio::get_associated_cancellation_slot(handler);
  op->handler = std::make_shared<asio::any_completion_handler<void(MainPcResult)>>(std::move(handler));
  Lane& lane = engine_->pick(executor);
  if (slot.is_connected()) {
    slot.assign([lane = &lane, id = op->id](asio::cancellation_type type) {
      if (type != asio::cancellation_type::none) lane->cancel(id);
    });
  }
  lane.submit(std::move(op));
}

asio::awaitable<MainPcResult> MainPcClient::send(MainPcRequest request) {
  auto self = shared_from_this();
  auto executor = co_await asio::this_coro::executor;
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(MainPcResult)>(
      [&](auto handler) { self->async_send(std::move(request), executor, std::move(handler)); },
      asio::use_awaitable);
}

std::variant<std::shared_ptr<MainPcClient>, std::string> build_main_pc_client(
    std::string_view fingerprint, const MainPcClientLimits& limits, const ClientHosts& hosts) {
  ensure_curl_global();
  const TlsClientConfig config = make_pinned_config(fingerprint);
  std::shared_ptr<MainPcClient> client(new MainPcClient());
  client->fingerprint_ = *config.pinned().expected;
  auto engine = std::make_unique<MainPcClient::Engine>();
  const auto pinned = std::make_shared<const Pinned>(config.pinned());
  const auto proxies = proxies_from_environment();
  auto add_lane = [&](asio::io_context& context, const asio::execution_context* host) {
    auto lane = std::make_shared<Lane>(context, host);
    lane->pinned = pinned;
    lane->limits = limits;
    lane->proxies = proxies;
    lane->share = curl_share_init();
    if (!lane->start_multi() || lane->share == nullptr) return false;
    curl_share_setopt(lane->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    if (host) asio::use_service<HostedLanes>(context).add(lane);
    (host ? engine->host_lanes : engine->own_lanes).push_back(std::move(lane));
    return true;
  };
  for (auto* host : hosts)
    if (!add_lane(*host, host)) return std::string("the HTTPS client could not be built");
  for (std::size_t i = 0; i < LANES; ++i) {
    auto own = std::make_unique<LaneThread>();
    if (!add_lane(own->context, nullptr)) return std::string("the HTTPS client could not be built");
    try {
      own->thread = std::thread([context = &own->context] { context->run(); });
    } catch (const std::system_error& e) {
      return std::string("the HTTPS client could not be built: ") + e.what();
    }
    engine->threads.push_back(std::move(own));
  }
  client->engine_ = std::move(engine);
  return client;
}

}  // namespace vendaro::pairing
