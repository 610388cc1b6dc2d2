#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "relay/http/types.h"
#include "relay/main_pc_messages.h"
#include "relay/pairing_link.h"

namespace vendaro::relay {

// Largest request body forwarded to the main PC.
inline constexpr std::size_t FORWARD_BODY_LIMIT = 26'214'400;

// 413 TOO_LARGE: a body over the limit, or one that could not be read.
http::Response forward_body_rejected();

// The catch-all: every request no relay route claims goes to the main PC.
boost::asio::awaitable<http::Response> forward_to_main_pc(http::StatePtr state, http::Request request);

// The main PC's answer as the relay passes it on; not_paired when it refused
// this station's device token.
struct ForwardAnswer {
  http::Response response;
  bool not_paired = false;
};

// A pass that ended without an answer.
struct PassFailure {
  std::string text;  // the last attempt's
  // The request may have reached the main PC and must not be sent again:
  // not to the next address, and not after a rescan.
  bool final = false;
};

// One pass over the paired addresses from the preferred one: the first
// answer of any status, or the last failure. The caller holds read access to
// the pairing throughout. `headers` have passed the request filter; the
// device token is added here.
boost::asio::awaitable<std::variant<ForwardAnswer, PassFailure>> forward_pass(
    PairedLink& paired, std::string_view method, const HeaderList& headers,
    std::string_view target, std::shared_ptr<const std::string> body);

// The path and query of a request target, "/" when it has none.
std::string upstream_target(std::string_view target);

// The relay's answer for the main PC's (filtered headers, length of the body
// sent); 502 KESTA_ERROR when it cannot be assembled.
ForwardAnswer relay_answer(MainPcAnswer answer);

}  // namespace vendaro::relay
