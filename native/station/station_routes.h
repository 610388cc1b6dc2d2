#pragma once
#include <memory>

#include "owed/owed_record.h"
#include "pairing/pairing_state.h"
#include "printing/local_printing.h"
#include "relay/http/types.h"

namespace vendaro::station {

// Every route of the station in table order: pairing, printing and the
// record of money still owed, then the relay's own (the event socket, and
// forwarding as the catch-all).
relay::http::RouteTable station_routes(pairing::PairingPtr pairing,
                                       std::shared_ptr<const printing::LocalPrinting> printing,
                                       std::shared_ptr<owed::OwedRecord> owed_record);

}  // namespace vendaro::station
