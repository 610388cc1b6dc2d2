/*
 * Lists the IPv4 and IPv6 addresses of this PC's network adapters as text. There is one entry per
 * address, so an adapter with two addresses appears twice, and one that is down is still listed
 * but marked unusable. When the system gives no list, the result is empty.
 */
#include "platform/net_adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace vendaro::platform {

std::vector<AdapterAddress> list_adapter_addresses() {
  std::vector<AdapterAddress> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An adapter without an address has a null pointer here.
    if (entry->ifa_addr == nullptr) continue;
    AdapterAddress item;
    item.adapter = entry->ifa_name != nullptr ? entry->ifa_name : "";
    // An address on an adapter that is down or has no link carries nothing.
    item.usable = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
    // The IPv6 length is the larger of the two, so one buffer serves both families.
    char text[INET6_ADDRSTRLEN] = {};
    if (entry->ifa_addr->sa_family == AF_INET) {
      item.family = AdapterAddress::Family::ipv4;
      const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
      if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) continue;
    } else if (entry->ifa_addr->sa_family == AF_INET6) {
      item.family = AdapterAddress::Family::ipv6;
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
      if (::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text) == nullptr) continue;
    } else {
      // Other families, such as link-layer entries, are left out.
      continue;
    }
    item.address = text;
    out.push_back(std::move(item));
  }
  ::freeifaddrs(list);
  return out;
}

}  // namespace vendaro::platform
