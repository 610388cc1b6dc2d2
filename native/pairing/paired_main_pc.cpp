/*
 * Passes relay requests to the pinned client, which must not be null (can_send).
 */
#include "pairing/paired_main_pc.h"

#include "pairing/main_pc_client.h"

namespace vendaro::pairing {

boost::asio::awaitable<relay::MainPcResult> PairedMainPc::send(relay::MainPcRequest request) {
  return client->send(std::move(request));
}

}  // namespace vendaro::pairing
