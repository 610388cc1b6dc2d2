#pragma once
// Finding the paired main PC again on this PC's private networks when it
// answers at none of its known addresses.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "pairing/pairing_state.h"
#include "platform/net_adapters.h"
#include "relay/http/types.h"

namespace vendaro::pairing {

inline constexpr std::size_t RESCAN_CONCURRENCY = 48;
inline constexpr std::chrono::seconds RESCAN_COOLDOWN{60};
// A probe's TCP connection; its TLS handshake gets four times as long.
inline constexpr std::chrono::milliseconds PROBE_LIMIT{700};

// Looks for the main PC and, when found, puts its address first, saves the
// pairing and rebuilds the client, if the pairing scanned for is still the
// current one (one forgotten or replaced meanwhile is left alone). True when the pairing's first address
// differs afterwards from what it was when the call began. An unforced run
// is skipped within RESCAN_COOLDOWN of the last scan's end. Callers hold no
// access to the pairing slot.
boost::asio::awaitable<bool> rediscover_main_pc(PairingPtr state, bool force);

// Every address of each private /24 this PC has an IPv4 address in, nearest
// host number first, no address twice.
std::vector<std::string> candidate_hosts(const std::vector<platform::AdapterAddress>& adapters);

// Host numbers 1 to 254 but `own`, nearest to `own` first (ties: lower first).
std::vector<std::uint8_t> scan_order_by_distance(std::uint8_t own);

// Probes the candidates RESCAN_CONCURRENCY at a time, in list order; the
// first that passes wins and the rest are abandoned.
boost::asio::awaitable<std::optional<std::string>> scan_for_main_pc(std::vector<std::string> candidates,
                                                                     std::uint16_t port, std::string fingerprint,
                                                                     std::chrono::milliseconds limit = PROBE_LIMIT);

// One TCP connection (within `limit`) and TLS handshake (within four times
// `limit`) that the certificate with `fingerprint` completes. Sends nothing.
boost::asio::awaitable<bool> probe_pinned(std::string host, std::uint16_t port, std::string fingerprint,
                                          std::chrono::milliseconds limit);

}  // namespace vendaro::pairing
