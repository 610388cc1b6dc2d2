// This PC's unicast addresses from the IP Helper, adapters and addresses in
// the system's order.
#include "platform/net_adapters.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <vector>

namespace vendaro::platform {

// An empty list means either that the system call failed or that there is no IPv4 or IPv6 unicast
// address.
std::vector<AdapterAddress> list_adapter_addresses() {
  std::vector<AdapterAddress> out;
  const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  // Set to the overflow code so that the loop runs a first time.
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // The list can grow between the sizing call and the next one.
  for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    // On overflow the call writes the needed size into `size`, and the next round resizes to it:
    // if 16384 bytes are too few and 20000 are needed, the second attempt offers 20000.
    result = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != NO_ERROR) return out;
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
       adapter = adapter->Next) {
    for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
      const sockaddr* address = unicast->Address.lpSockaddr;
      if (address == nullptr) continue;
      AdapterAddress item;
      item.adapter = adapter->AdapterName != nullptr ? adapter->AdapterName : "";
      // An address that is still tentative, a duplicate or deprecated is listed too, but not as
      // usable.
      item.usable = unicast->DadState == IpDadStatePreferred;
      char text[INET6_ADDRSTRLEN] = {};
      if (address->sa_family == AF_INET) {
        item.family = AdapterAddress::Family::ipv4;
        auto* in = reinterpret_cast<const sockaddr_in*>(address);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) continue;
      } else if (address->sa_family == AF_INET6) {
        item.family = AdapterAddress::Family::ipv6;
        auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        // Only the address bytes are converted, so a link-local address comes out without its
        // scope id.
        if (inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text) == nullptr) continue;
      } else {
        continue;
      }
      item.address = text;
      out.push_back(std::move(item));
    }
  }
  return out;
}

}  // namespace vendaro::platform
