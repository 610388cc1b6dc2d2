#pragma once
// The process's threads for main-PC transfers, so that under load a relay
// worker keeps to its callers' side while TLS and libcurl's work runs here.
// They start with the first client and are stopped and joined only when the
// process exits (tests; the desktop program ends without running exit
// handlers): a client, a pairing or a relay worker never waits for one.
#include <boost/asio/io_context.hpp>
#include <vector>

namespace vendaro::pairing {

// One io_context per thread, each run by that thread alone.
const std::vector<boost::asio::io_context*>& client_thread_contexts();

}  // namespace vendaro::pairing
