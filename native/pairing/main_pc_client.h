#pragma once
// The HTTPS client for the main PC: libcurl pinned to the pairing's
// certificate fingerprint. A waiting request never holds a relay worker.
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "relay/main_pc_messages.h"

namespace vendaro::pairing {

// The client speaks the relay's request and answer types.
using relay::HeaderList;
using relay::MainPcAnswer;
using relay::MainPcRequest;
using relay::MainPcResult;
using relay::resend_is_safe;
using relay::SendFailure;

// Data sent to the main PC and not acknowledged for this long fails the
// connection (its address is gone); so does a main PC that takes in nothing
// for this long while data waits to go (its receive window stays shut). A
// slow answer is not affected. libcurl
// then retries a GET once on a fresh connection (up to the 5 s connect limit)
// before the request fails and the rescan runs, so a main PC that moved is
// answering again within about 13 s.
inline constexpr std::chrono::milliseconds MAIN_PC_UNACKNOWLEDGED_LIMIT{7000};

// The failure of a request that went out and got no whole answer back.
inline constexpr std::string_view ANSWER_LOST = "the connection closed before the main PC answered";

// Contexts whose own threads may run the client's transfers.
using ClientHosts = std::vector<boost::asio::io_context*>;

struct MainPcClientLimits {
  std::chrono::milliseconds connect{5000};
  std::chrono::milliseconds whole_request{90000};
  std::chrono::seconds idle_pooled{90};
};

class MainPcClient : public std::enable_shared_from_this<MainPcClient> {
 public:
  ~MainPcClient();
  MainPcClient(const MainPcClient&) = delete;
  MainPcClient& operator=(const MainPcClient&) = delete;

  // Sends one request and reads the whole answer. Never throws for network
  // failures; cancelling the awaiting operation abandons the transfer.
  boost::asio::awaitable<MainPcResult> send(MainPcRequest request);

  // Completion-handler form of send; the handler runs on `executor`.
  void async_send(MainPcRequest request, boost::asio::any_io_executor executor,
                  boost::asio::any_completion_handler<void(MainPcResult)> handler);

  const std::string& fingerprint() const { return fingerprint_; }

  struct Lanes;

 private:
  friend std::variant<std::shared_ptr<MainPcClient>, std::string> build_main_pc_client(
      std::string_view, const MainPcClientLimits&, const ClientHosts&);
  MainPcClient() = default;
  std::string fingerprint_;
  std::unique_ptr<Lanes> lanes_;
};

// The client pinned to `fingerprint` (ASCII letters lower-cased), or the
// build error as text. Proxies are read from the environment here. A caller
// on one of `hosts` (the relay's worker contexts, each run by one thread)
// sends and reads its answer on that thread while the client has nothing
// else in flight; other transfers run on the process's client threads.
std::variant<std::shared_ptr<MainPcClient>, std::string> build_main_pc_client(
    std::string_view fingerprint, const MainPcClientLimits& limits = {}, const ClientHosts& hosts = {});

}  // namespace vendaro::pairing
