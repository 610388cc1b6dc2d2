#pragma once
#include <memory>
#include <optional>
#include <string>

#include "pairing/pairing.h"
#include "relay/pairing_link.h"

namespace vendaro::pairing {

class MainPcClient;  // the HTTPS client pinned to the pairing's fingerprint

// Content of the pairing slot while the station is paired. A new record
// (preferred_host 0) is installed for every change of pairing; the relay
// forwards with it through the link it is seen as.
struct PairedMainPc final : relay::PairedLink {
  Pairing pairing;
  std::shared_ptr<MainPcClient> client;
  // Why pairing.json does not hold this pairing (a rescan's save failed): a
  // restart would load the one before.
  std::optional<std::string> save_error;

  const std::vector<std::string>& hosts() const override { return pairing.hosts; }
  std::uint16_t port() const override { return pairing.port; }
  const std::string& fingerprint() const override { return pairing.fingerprint; }
  const std::string& device_token() const override { return pairing.deviceToken; }
  bool can_send() const override { return client != nullptr; }
  boost::asio::awaitable<relay::MainPcResult> send(relay::MainPcRequest request) override;
};

}  // namespace vendaro::pairing
