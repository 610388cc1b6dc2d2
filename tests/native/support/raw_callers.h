#pragma once
// Callers on plain sockets, for tests that need many of them at once or that
// leave at chosen moments; and a relay paired with a stand-in by hand.
#include <chrono>
#include <cstdint>
#include <string>

#include "pairing/main_pc_client.h"
#include "support/relay_fixture.h"
#include "support/test_certs.h"

namespace vendaro::test {

// A TCP connection to 127.0.0.1:port (no delay), or -1.
int connect_to(std::uint16_t port);

// Sends the bytes; stops quietly when the connection fails.
void send_all(int fd, const std::string& bytes);

// The status of the answer's first bytes, 0 when none came within the limit.
int read_status(int fd, std::chrono::milliseconds limit);

// Installs a pairing with the stand-in at 127.0.0.1:port, as pairing would.
void pair_relay(RunningRelay& relay, const TestCert& cert, std::uint16_t port,
                const pairing::MainPcClientLimits& limits = {});

}  // namespace vendaro::test
