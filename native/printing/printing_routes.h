#pragma once
// The printing routes; each is handed this station's printing part, which
// the relay itself knows nothing of.
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "printing/local_printing.h"
#include "relay/http/types.h"

namespace vendaro::printing {

using relay::http::Request;
using relay::http::Response;
using relay::http::StatePtr;
using PrintingPtr = std::shared_ptr<const LocalPrinting>;

// The body of POST /kesta/print.
struct PrintInput {
  std::optional<std::string> text;
  bool test = false;
  std::optional<std::string> document;
};

// Strings may also be null (same as absent); `test` must be a boolean. On a
// wrong shape, the description of it.
std::variant<PrintInput, std::string> read_print_input(const nlohmann::json& value);

boost::asio::awaitable<Response> list_printers(PrintingPtr printing, StatePtr state, Request request);
boost::asio::awaitable<Response> probe_paper(PrintingPtr printing, StatePtr state, Request request);
boost::asio::awaitable<Response> get_settings(PrintingPtr printing, StatePtr state, Request request);
boost::asio::awaitable<Response> save_settings(PrintingPtr printing, StatePtr state, Request request,
                                               nlohmann::json body);
boost::asio::awaitable<Response> print_bill_handler(PrintingPtr printing, StatePtr state, Request request,
                                                    nlohmann::json body);

}  // namespace vendaro::printing
