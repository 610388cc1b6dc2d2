/*
 * Tries candidate hosts in parallel until one completes a pinned TLS handshake. The scan is a
 * coroutine on its own strand: it starts a first batch of probes, waits on a channel where they
 * report index and outcome, and replaces each failed probe with the next candidate while there is
 * one. The first success, or the last failure, ends the scan, and a guard object then cancels
 * whatever still runs. What the completion handlers need is held by shared pointer, so it lasts
 * until the last of them is done.
 */
#include <memory>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "pairing/connect_pinned.h"
#include "pairing/rediscovery.h"

namespace vendaro::pairing {

namespace asio = boost::asio;

asio::awaitable<bool> probe_pinned(std::string host, std::uint16_t port, std::string fingerprint,
                                   std::chrono::milliseconds limit) {
  auto result = co_await connect_pinned(std::move(host), port, make_pinned_config(fingerprint),
                                        ConnectLimits{limit, limit * 4});
  // The stream, if any, closes here: nothing is sent.
  co_return std::holds_alternative<std::unique_ptr<PinnedTlsStream>>(result);
}

namespace {

// Probes in flight, shared with their completion handlers, which may outlive
// the scan when it is abandoned.
struct Probes {
  // The channel has room for one result per candidate and a probe reports once, so try_send does
  // not find it full, even when the scan has stopped receiving.
  Probes(const asio::any_io_executor& strand, std::size_t count) : finished(strand, count), stop(count) {}
  // (candidate index, passed)
  asio::experimental::channel<void(boost::system::error_code, std::size_t, bool)> finished;
  // One signal per candidate, at the same index. The vector must keep its size: the slots bound to
  // the probes refer to these signals in place.
  std::vector<asio::cancellation_signal> stop;
};

// Abandons every probe still running when the scan ends, however it ends.
struct AbandonRest {
  std::shared_ptr<Probes> probes;
  ~AbandonRest() {
    for (auto& signal : probes->stop) signal.emit(asio::cancellation_type::terminal);
  }
};

// Runs on one strand: the probes, their signals and the channel share it.
asio::awaitable<std::optional<std::string>> scan_on_strand(std::vector<std::string> candidates, std::uint16_t port,
                                                           std::string fingerprint, std::chrono::milliseconds limit) {
  const auto strand = co_await asio::this_coro::executor;
  auto probes = std::make_shared<Probes>(strand, candidates.size());
  AbandonRest abandon{probes};

  std::size_t next = 0, running = 0;
  const auto start_next = [&] {
    const std::size_t index = next++;
    ++running;
    asio::co_spawn(strand, probe_pinned(candidates[index], port, fingerprint, limit),
                   asio::bind_cancellation_slot(probes->stop[index].slot(),
                                                [probes, index](std::exception_ptr error, bool passed) {
                                                  // A probe that threw counts as not passed, so the
                                                  // scan still gets its result and `running` comes
                                                  // down.
                                                  probes->finished.try_send(boost::system::error_code{}, index,
                                                                            !error && passed);
                                                }));
  };
  while (next < candidates.size() && running < RESCAN_CONCURRENCY) start_next();
  // Each failure frees one place for the next candidate: of 254 candidates 48 start at once, and
  // the 49th starts when the first result is a failure.
  while (running > 0) {
    auto [index, passed] = co_await probes->finished.async_receive(asio::use_awaitable);
    --running;
    if (passed) co_return std::move(candidates[index]);
    if (next < candidates.size()) start_next();
  }
  co_return std::nullopt;
}

}  // namespace

asio::awaitable<std::optional<std::string>> scan_for_main_pc(std::vector<std::string> candidates, std::uint16_t port,
                                                             std::string fingerprint, std::chrono::milliseconds limit) {
  if (candidates.empty()) co_return std::nullopt;
  // Neither the cancellation signals nor this channel may be used from two threads at once, and
  // the caller's executor may have several; the strand runs their work one step at a time.
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  co_return co_await asio::co_spawn(
      strand, scan_on_strand(std::move(candidates), port, std::move(fingerprint), limit), asio::use_awaitable);
}

}  // namespace vendaro::pairing
