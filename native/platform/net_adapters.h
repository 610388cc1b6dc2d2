#pragma once
// This PC's unicast addresses, adapter by adapter, in the system's order.
#include <string>
#include <vector>

namespace vendaro::platform {

struct AdapterAddress {
  enum class Family { ipv4, ipv6 };
  std::string adapter;  // the system's name of the adapter
  Family family = Family::ipv4;
  std::string address;  // numeric text: dotted decimal for IPv4
  // The address is in use: assigned, not tentative, duplicate or deprecated,
  // on an adapter that is up.
  bool usable = true;
};

// Empty when the system cannot list them.
std::vector<AdapterAddress> list_adapter_addresses();

}  // namespace vendaro::platform
