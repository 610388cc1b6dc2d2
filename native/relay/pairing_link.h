#pragma once
// What the relay needs of pairing, in the relay's own terms. The station
// wires pairing's side in; the relay names nothing of pairing itself.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "relay/main_pc_messages.h"

namespace vendaro::relay {

// A TLS connection to the main PC under the pairing's pinned trust.
using MainPcTlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

// One pairing as the relay forwards with it. Pairing makes a new one for
// every change of pairing; what it returns never changes but preferred_host.
class PairedLink {
 public:
  virtual ~PairedLink() = default;
  virtual const std::vector<std::string>& hosts() const = 0;  // the address found last first
  virtual std::uint16_t port() const = 0;
  virtual const std::string& fingerprint() const = 0;
  virtual const std::string& device_token() const = 0;
  // Whether send can reach anyone: false when the pinned client could not
  // be built.
  virtual bool can_send() const = 0;
  // One request over the client pinned to the pairing's certificate.
  virtual boost::asio::awaitable<MainPcResult> send(MainPcRequest request) = 0;

  // Index into hosts() of the address tried first; relaxed ordering, changed
  // only while the pairing is held.
  std::atomic<std::size_t> preferred_host{0};
};

// Read access to the current pairing for as long as this lives: a rescan or
// a new pairing waits for it. `paired` is null while the station is unpaired.
struct PairingHold {
  std::shared_ptr<PairedLink> paired;
  std::shared_ptr<void> access;
};

// One TLS connection to `host` for an event socket, pinned to `fingerprint`;
// null when it cannot be made.
using ConnectEvents = std::function<boost::asio::awaitable<std::unique_ptr<MainPcTlsStream>>(
    std::string host, std::uint16_t port, std::string fingerprint)>;

struct PairingLink {
  std::function<boost::asio::awaitable<PairingHold>()> hold_current;
  // Looks for the main PC when no known address answered (within the rescan
  // cool-down only once); true when its first address changed. Called with
  // no hold.
  std::function<boost::asio::awaitable<bool>()> rediscover;
  // The main PC refused `refused`'s device token: ends that pairing, its file
  // included, unless another has been installed meanwhile. Called with no hold.
  std::function<boost::asio::awaitable<void>(std::shared_ptr<PairedLink> refused)> clear_if_current;
  ConnectEvents connect_events;
};

}  // namespace vendaro::relay
