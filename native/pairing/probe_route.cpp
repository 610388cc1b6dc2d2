/*
 * Finds out which certificate a main PC shows, before any pairing is pinned to it. One TLS
 * connection is opened with no fingerprint given, the one it shows is collected in a SeenSlot, and
 * the connection is dropped. The answer carries the fingerprint, host and port, which
 * pair_with_main_pc takes together with the code. Nothing is stored, so a probe leaves the current
 * pairing alone.
 */
#include "pairing/probe_route.h"

#include "pairing/addresses.h"
#include "pairing/connect_pinned.h"
#include "pairing/request_records.h"
#include "pairing/tls_trust.h"
#include "relay/error_response.h"
#include "relay/http/plain_answers.h"

namespace vendaro::pairing {

namespace {

constexpr auto PROBE_CONNECT_TIMEOUT = std::chrono::seconds(6);
constexpr auto PROBE_HANDSHAKE_TIMEOUT = std::chrono::seconds(6);

std::string unreachable(const std::string& host, std::uint16_t port, const std::string& reason) {
  return "Cannot reach the main PC at " + host + ":" + std::to_string(port) + " (" + reason +
         "). Check the address, that both PCs are on the same network, and that Wi-Fi access is on in "
         "Admin Control \u2192 Devices.";
}

}  // namespace

boost::asio::awaitable<relay::http::Response> probe_main_pc(relay::http::StatePtr, relay::http::Request,
                                                            nlohmann::json body) {
  auto record = read_target(body);
  if (auto* error = std::get_if<std::string>(&record)) co_return relay::http::json_body_mistyped(*error);
  const auto& target = std::get<Target>(record);

  const auto host = normalize_host(target.host);
  if (!host)
    co_return relay::error_response(422, "ADDRESS_INVALID", ADDRESS_INVALID_MESSAGE);

  // A configuration and slot of this probe's own: nothing can be resumed, so
  // the server always shows its certificate.
  auto seen = std::make_shared<SeenSlot>();
  auto result = co_await connect_pinned(*host, target.port, build_client_config(std::nullopt, seen),
                                        {PROBE_CONNECT_TIMEOUT, PROBE_HANDSHAKE_TIMEOUT});
  if (auto* failure = std::get_if<ConnectFailure>(&result)) {
    // A server_name failure is shown with its own text alone; for other stages the text becomes
    // the reason in brackets, followed by advice on the network.
    const std::string message = failure->stage == ConnectFailure::Stage::server_name
                                    ? failure->text
                                    : unreachable(*host, target.port, failure->text);
    co_return relay::error_response(502, "MAIN_PC_UNREACHABLE", message);
  }
  // Dropped at once: the probe sends nothing over the connection.
  std::get<std::unique_ptr<PinnedTlsStream>>(result).reset();

  // The slot is shared, so it can still be read after the connection is gone. It is empty when no
  // certificate was recorded.
  const auto fingerprint = seen->get();
  if (!fingerprint)
    co_return relay::error_response(502, "MAIN_PC_UNREACHABLE", unreachable(*host, target.port, "no certificate"));
  // Returns the normalized host, not the text that was typed.
  nlohmann::json answer = {{"fingerprint", *fingerprint}, {"host", *host}, {"port", target.port}};
  co_return relay::json_answer(answer);
}

}  // namespace vendaro::pairing
