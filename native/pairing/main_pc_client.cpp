#include "pairing/main_pc_client.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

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

struct MainPcClient::Engine {
  std::shared_ptr<const Pinned> pinned;
  MainPcClientLimits limits;
  ProxySettings proxies;
  CURLM* multi = nullptr;
  CURLSH* share = nullptr;
  std::thread thread;

  std::mutex mutex;
  std::deque<std::shared_ptr<Op>> incoming;
  std::vector<std::uint64_t> cancels;
  bool stopping = false;
  std::atomic<std::uint64_t> next_id{1};

  // Touched by the engine thread only.
  std::unordered_map<std::uint64_t, std::shared_ptr<Op>> running;
  std::vector<CURL*> idle_easies;

  ~Engine() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    if (multi != nullptr) curl_multi_wakeup(multi);
    if (thread.joinable()) {
      if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
      else
        thread.join();
    }
    for (auto& [id, op] : running) curl_multi_remove_handle(multi, op->easy);
    running.clear();
    for (CURL* easy : idle_easies) curl_easy_cleanup(easy);
    if (multi != nullptr) curl_multi_cleanup(multi);
    if (share != nullptr) curl_share_cleanup(share);
  }

  // The multi handle is replaced when the pool is closed, so it is woken
  // under the lock.
  void submit(std::shared_ptr<Op> op) {
    std::lock_guard lock(mutex);
    incoming.push_back(std::move(op));
    curl_multi_wakeup(multi);
  }

  void cancel(std::uint64_t id) {
    std::lock_guard lock(mutex);
    cancels.push_back(id);
    curl_multi_wakeup(multi);
  }

  // libcurl drops an old connection only when it would reuse it; a pool that
  // sat idle for the limit is closed here by starting a fresh multi handle.
  void close_idle_pool(std::chrono::steady_clock::time_point& last_active, bool& pooled) {
    if (!running.empty()) {
      last_active = std::chrono::steady_clock::now();
      pooled = true;
      return;
    }
    if (!pooled || std::chrono::steady_clock::now() - last_active < limits.idle_pooled) return;
    CURLM* fresh = curl_multi_init();
    if (fresh == nullptr) return;
    std::lock_guard lock(mutex);
    curl_multi_cleanup(multi);
    multi = fresh;
    pooled = false;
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
    apply_pinned_tls(static_cast<SSL_CTX*>(ssl_ctx), static_cast<Engine*>(user)->pinned);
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

  // Takes the finished transfer's handle back, cleared of its options (its
  // buffers stay).
  void recycle(Op& op) {
    if (op.easy == nullptr) return;
    if (idle_easies.size() < IDLE_EASY_HANDLES) {
      curl_easy_reset(op.easy);
      idle_easies.push_back(op.easy);
    } else {
      curl_easy_cleanup(op.easy);
    }
    op.easy = nullptr;
  }

  // Builds the easy handle; false leaves early_failure set.
  bool prepare(Op& op) {
    if (!idle_easies.empty()) {
      op.easy = idle_easies.back();
      idle_easies.pop_back();
    } else {
      op.easy = curl_easy_init();
    }
    if (op.easy == nullptr) {
      op.early_failure = SendFailure{SendFailure::Kind::other, "the request could not be prepared"};
      return false;
    }
    CURL* e = op.easy;
    const auto& r = op.request;
    curl_easy_setopt(e, CURLOPT_PRIVATE, &op);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, op.error_buffer);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SHARE, share);
    if (curl_easy_setopt(e, CURLOPT_URL, r.url.c_str()) != CURLE_OK) {
      op.early_failure = SendFailure{SendFailure::Kind::other, "\"" + r.url + "\" is not a valid address"};
      return false;
    }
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
    curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, &Engine::on_socket);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // The pin is the only authority: no CA store, no host-name check.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(e, CURLOPT_SSL_ENABLE_ALPN, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &Engine::on_ssl_ctx);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(e, CURLOPT_PROXY, proxies.proxy ? proxies.proxy->c_str() : "");
    if (proxies.no_proxy) curl_easy_setopt(e, CURLOPT_NOPROXY, proxies.no_proxy->c_str());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Engine::on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &op);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Engine::on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &op);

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

  void complete(const std::shared_ptr<Op>& op, MainPcResult result) {
    // any_completion_executor cannot be posted to in this Boost; the caller's
    // executor is where the handler belongs.
    auto executor = op->work;
    auto handler = std::move(op->handler);
    asio::post(executor, [handler, result = std::make_shared<MainPcResult>(std::move(result)),
                          owner = std::move(op->owner), work = std::move(op->work)]() mutable {
      asio::get_associated_cancellation_slot(*handler).clear();
      std::move (*handler)(std::move(*result));
    });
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

  void run() {
    auto last_active = std::chrono::steady_clock::now();
    bool pooled = false;
    while (true) {
      std::deque<std::shared_ptr<Op>> added;
      std::vector<std::uint64_t> cancelled;
      {
        std::lock_guard lock(mutex);
        if (stopping && incoming.empty() && running.empty()) return;
        added.swap(incoming);
        cancelled.swap(cancels);
      }
      for (auto& op : added) {
        if (!prepare(*op) || curl_multi_add_handle(multi, op->easy) != CURLM_OK) {
          recycle(*op);
          complete(op, op->early_failure.value_or(
                           SendFailure{SendFailure::Kind::other, "the request could not be started"}));
          continue;
        }
        running.emplace(op->id, op);
      }
      for (const auto id : cancelled) {
        const auto it = running.find(id);
        if (it == running.end()) continue;
        auto op = it->second;
        running.erase(it);
        curl_multi_remove_handle(multi, op->easy);
        recycle(*op);
        complete(op, SendFailure{SendFailure::Kind::other, "the request was cancelled"});
      }
      int still_running = 0;
      curl_multi_perform(multi, &still_running);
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
        complete(op, std::move(result));
      }
      close_idle_pool(last_active, pooled);
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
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
  if (slot.is_connected()) {
    slot.assign([engine = engine_.get(), id = op->id](asio::cancellation_type type) {
      if (type != asio::cancellation_type::none) engine->cancel(id);
    });
  }
  engine_->submit(std::move(op));
}

asio::awaitable<MainPcResult> MainPcClient::send(MainPcRequest request) {
  auto self = shared_from_this();
  auto executor = co_await asio::this_coro::executor;
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(MainPcResult)>(
      [&](auto handler) { self->async_send(std::move(request), executor, std::move(handler)); },
      asio::use_awaitable);
}

std::variant<std::shared_ptr<MainPcClient>, std::string> build_main_pc_client(
    std::string_view fingerprint, const MainPcClientLimits& limits) {
  ensure_curl_global();
  const TlsClientConfig config = make_pinned_config(fingerprint);
  std::shared_ptr<MainPcClient> client(new MainPcClient());
  client->fingerprint_ = *config.pinned().expected;
  auto engine = std::make_unique<MainPcClient::Engine>();
  engine->pinned = std::make_shared<const Pinned>(config.pinned());
  engine->limits = limits;
  engine->proxies = proxies_from_environment();
  engine->multi = curl_multi_init();
  engine->share = curl_share_init();
  if (engine->multi == nullptr || engine->share == nullptr)
    return std::string("the HTTPS client could not be built");
  curl_share_setopt(engine->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  try {
    engine->thread = std::thread([raw = engine.get()] { raw->run(); });
  } catch (const std::system_error& e) {
    return std::string("the HTTPS client could not be built: ") + e.what();
  }
  client->engine_ = std::move(engine);
  return client;
}

}  // namespace vendaro::pairing
