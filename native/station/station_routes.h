#pragma once
#include <memory>

#include "pairing/pairing_state.h"
#include "printing/local_printing.h"
#include "relay/http/types.h"

namespace vendaro::station {

// Every route of the station in table order: pairing and printing, then the
// relay's own (the event socket, and forwarding as the catch-all).
relay::http::RouteTable station_routes(pairing::PairingPtr pairing,
                                       std::shared_ptr<const printing::LocalPrinting> printing);

}  // namespace vendaro::station
