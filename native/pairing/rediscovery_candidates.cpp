/*
 * Turns the adapters' addresses into an ordered list of hosts to probe. Each usable private IPv4
 * address is parsed into four bytes; the first three become the prefix, and the last decides the
 * order of the hosts around it. A set shared by all adapters keeps a host at its first place in
 * the list.
 */
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include <arpa/inet.h>

#include "pairing/rediscovery.h"

namespace vendaro::pairing {

namespace {

std::optional<std::array<std::uint8_t, 4>> parse_ipv4(const std::string& text) {
  in_addr address{};
  if (::inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
  std::array<std::uint8_t, 4> out{};
  std::memcpy(out.data(), &address.s_addr, 4);
  return out;
}

// 127.0.0.0/8, 169.254.0.0/16 and 0.0.0.0 are never this PC's network.
bool usable(const std::array<std::uint8_t, 4>& a) {
  if (a[0] == 127) return false;
  if (a[0] == 169 && a[1] == 254) return false;
  return !(a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0);
}

bool is_private(const std::array<std::uint8_t, 4>& a) {
  return a[0] == 10 || (a[0] == 172 && a[1] >= 16 && a[1] <= 31) || (a[0] == 192 && a[1] == 168);
}

}  // namespace

std::vector<std::uint8_t> scan_order_by_distance(std::uint8_t own) {
  std::vector<std::uint8_t> order;
  order.reserve(254);
  for (int n = 1; n <= 254; ++n)
    if (n != own) order.push_back(static_cast<std::uint8_t>(n));
  // The list starts ascending and the sort is stable, so the lower of two equally distant numbers
  // stays first: for 20 the order begins 19, 21, 18, 22.
  std::stable_sort(order.begin(), order.end(),
                   [own](std::uint8_t a, std::uint8_t b) { return std::abs(a - own) < std::abs(b - own); });
  return order;
}

std::vector<std::string> candidate_hosts(const std::vector<platform::AdapterAddress>& adapters) {
  std::vector<std::string> out;
  std::unordered_set<std::string> listed;
  for (const auto& entry : adapters) {
    if (entry.family != platform::AdapterAddress::Family::ipv4 || !entry.usable) continue;
    const auto address = parse_ipv4(entry.address);
    if (!address || !usable(*address) || !is_private(*address)) continue;
    const std::string prefix = std::to_string((*address)[0]) + "." + std::to_string((*address)[1]) + "." +
                               std::to_string((*address)[2]) + ".";
    for (const auto n : scan_order_by_distance((*address)[3])) {
      std::string host = prefix + std::to_string(n);
      if (listed.insert(host).second) out.push_back(std::move(host));
    }
  }
  return out;
}

}  // namespace vendaro::pairing
