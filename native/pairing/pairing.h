#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vendaro::pairing {

// The pairing with one main PC. The first eight fields are pairing.json's
// members in file order; device_token lives in memory only.
struct Pairing {
  std::vector<std::string> hosts;  // the address found last first
  std::uint16_t port = 0;
  std::string fingerprint;  // 64 lower-case hex digits of SHA-256(leaf DER)
  std::string deviceId;
  std::string kind;  // "kitchen" makes a Kitchen PC
  std::string name;
  std::string restaurantName;
  std::string tokenProtected;
  std::string deviceToken;
};

inline Pairing clone_pairing(const Pairing& p) { return p; }

}  // namespace vendaro::pairing
