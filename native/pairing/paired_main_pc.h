#pragma once
#include <atomic>
#include <cstddef>
#include <memory>

#include "pairing/pairing.h"

namespace vendaro::pairing {

class MainPcClient;  // the HTTPS client pinned to the pairing's fingerprint

// Content of the relay's pairing slot while the station is paired. A new
// record (preferred_host 0) is installed for every change of pairing.
struct PairedMainPc {
  Pairing pairing;
  std::shared_ptr<MainPcClient> client;
  // Index into pairing.hosts of the address tried first; relaxed ordering,
  // changed only while read access to the slot is held.
  std::atomic<std::size_t> preferred_host{0};
};

}  // namespace vendaro::pairing
