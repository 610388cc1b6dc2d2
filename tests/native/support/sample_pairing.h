#pragma once
// A plain pairing for tests that only need pairing.json saved beside other files.
#include <string>

#include "pairing/pairing_store.h"

namespace vendaro::test {

inline pairing::Pairing sample_pairing() {
  pairing::Pairing p;
  p.hosts = {"192.168.1.10"};
  p.port = 7443;
  p.fingerprint = std::string(64, 'a');
  p.deviceId = "dev-1";
  p.kind = "cashier";
  p.name = "Till 1";
  p.restaurantName = "Bar";
  p.deviceToken = "secret-token";
  return p;
}

}  // namespace vendaro::test
