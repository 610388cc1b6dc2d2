#include "pairing/main_pc_client.h"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <algorithm>
#include <mutex>

#include "pairing/client_threads.h"
#include "pairing/curl_lane.h"
#include "pairing/tls_trust.h"
#include "platform/env.h"

namespace asio = boost::asio;

namespace vendaro::pairing {

namespace {

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void ensure_curl_global() { static CurlGlobal global; }

std::optional<std::string> first_set(std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (auto value = platform::env_var(name); value && !value->empty()) return value;
  return std::nullopt;
}

// Lanes on a context leave it when the context is destroyed, even if their
// client outlives it: their timers and waits belong to the context.
// Registered after the services the lanes use, so it is shut down first.
class HostedLanes : public asio::execution_context::service {
 public:
  inline static asio::execution_context::id id;
  explicit HostedLanes(asio::execution_context& owner) : service(owner) {}

  void add(const std::shared_ptr<CurlLane>& lane) {
    std::lock_guard lock(mutex_);
    std::erase_if(lanes_, [](const std::weak_ptr<CurlLane>& gone) { return gone.expired(); });
    lanes_.push_back(lane);
  }

 private:
  void shutdown() override {
    std::vector<std::weak_ptr<CurlLane>> lanes;
    {
      std::lock_guard lock(mutex_);
      lanes.swap(lanes_);
    }
    for (auto& weak : lanes)
      if (auto lane = weak.lock()) lane->leave_context();
  }

  std::mutex mutex_;
  std::vector<std::weak_ptr<CurlLane>> lanes_;
};

}  // namespace

// A client's lanes: one on each relay worker, for a caller there while the
// client is otherwise idle, and one on each of the process's client threads.
// Dropping the client closes each lane on its own thread; nothing waits.
struct MainPcClient::Lanes {
  std::vector<std::shared_ptr<CurlLane>> hosted;
  std::vector<std::shared_ptr<CurlLane>> own;
  std::atomic<std::uint64_t> next_id{1};

  ~Lanes() {
    for (auto* lanes : {&hosted, &own})
      for (auto& lane : *lanes) lane->close();
  }

  // The caller's own worker lane while nothing else is in flight, so a lone
  // caller is answered without a thread hop. Under load the workers keep to
  // the callers' side: the least busy client-thread lane, the first on a tie,
  // so requests one after another keep using the first lane's pooled
  // connection.
  CurlLane& pick(const asio::any_io_executor& caller) {
    CurlLane* best = own.front().get();
    int busiest = 0;
    for (auto& lane : own) {
      const int load = lane->in_flight.load(std::memory_order_relaxed);
      busiest = std::max(busiest, load);
      if (load < best->in_flight.load(std::memory_order_relaxed)) best = lane.get();
    }
    if (busiest == 0 && !hosted.empty()) {
      const auto* context = &asio::query(caller, asio::execution::context);
      for (auto& lane : hosted)
        if (lane->host() == context && lane->in_flight.load(std::memory_order_relaxed) == 0) {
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
  auto transfer = std::make_shared<Transfer>();
  transfer->id = lanes_->next_id++;
  transfer->request = std::move(request);
  transfer->work = asio::prefer(executor, asio::execution::outstanding_work.tracked);
  transfer->owner = shared_from_this();
  auto slot = asio::get_associated_cancellation_slot(handler);
  transfer->handler = std::make_shared<asio::any_completion_handler<void(MainPcResult)>>(std::move(handler));
  CurlLane& lane = lanes_->pick(executor);
  if (slot.is_connected()) {
    slot.assign([lane = &lane, id = transfer->id](asio::cancellation_type type) {
      if (type != asio::cancellation_type::none) lane->cancel(id);
    });
  }
  lane.submit(std::move(transfer));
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
  auto settings = std::make_shared<ClientSettings>();
  settings->pinned = std::make_shared<const Pinned>(config.pinned());
  settings->limits = limits;
  // Every main-PC URL is https, so the http-only variables never apply.
  settings->proxy = first_set({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"});
  settings->no_proxy = first_set({"no_proxy", "NO_PROXY"});

  std::shared_ptr<MainPcClient> client(new MainPcClient());
  client->fingerprint_ = *config.pinned().expected;
  auto lanes = std::make_unique<MainPcClient::Lanes>();
  auto add_lane = [&](asio::io_context& context, const asio::execution_context* host) {
    std::shared_ptr<CurlLane> lane;
    try {
      lane = std::make_shared<CurlLane>(context, host, settings);
    } catch (const std::exception&) {
      return false;
    }
    if (!lane->start()) return false;
    asio::use_service<HostedLanes>(context).add(lane);
    (host ? lanes->hosted : lanes->own).push_back(std::move(lane));
    return true;
  };
  for (auto* host : hosts)
    if (!add_lane(*host, host)) return std::string("the HTTPS client could not be built");
  for (auto* context : client_thread_contexts())
    if (!add_lane(*context, nullptr)) return std::string("the HTTPS client could not be built");
  client->lanes_ = std::move(lanes);
  return client;
}

}  // namespace vendaro::pairing
