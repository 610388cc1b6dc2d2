#pragma once
// One print helper run as an asynchronous step of a relay route.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "printing/local_printing.h"
#include "relay/http/types.h"

namespace vendaro::printing {

// The helper's answer, or the relay's finished error answer.
using JobOutcome = std::variant<nlohmann::json, relay::http::Response>;

// Runs the helper on the relay's blocking pool; no relay worker waits for the
// child. A job that has started runs to its end even when the awaiting route
// is cancelled (its client went away): the pool task owns all it uses.
boost::asio::awaitable<JobOutcome> print_helper_job(std::shared_ptr<const LocalPrinting> printing,
                                                    relay::http::StatePtr state, std::vector<std::string> args,
                                                    std::optional<std::string> input);

}  // namespace vendaro::printing
