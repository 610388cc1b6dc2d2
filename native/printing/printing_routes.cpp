// Placeholder printing routes: this copy cannot print on the PC's own printer yet.
#include "printing/printing_routes.h"

#include "relay/error_response.h"

namespace vendaro::printing {

namespace {
Response unavailable() {
  return relay::error_response(501, "LOCAL_PRINTING_UNAVAILABLE",
                               "Printing on this PC's own printer is not available in this copy of Vendaro.");
}
}  // namespace

boost::asio::awaitable<Response> list_printers(StatePtr, Request) {
  co_return relay::json_answer({{"available", false}, {"printers", nlohmann::json::array()}});
}
boost::asio::awaitable<Response> probe_paper(StatePtr, Request) { co_return unavailable(); }
boost::asio::awaitable<Response> get_settings(StatePtr, Request) {
  co_return relay::json_answer(
      {{"mode", "main"}, {"printerKind", "thermal"}, {"printerName", ""}, {"printingAvailable", false}});
}
boost::asio::awaitable<Response> save_settings(StatePtr, Request, nlohmann::json) { co_return unavailable(); }
boost::asio::awaitable<Response> print_bill_handler(StatePtr, Request, nlohmann::json) { co_return unavailable(); }

}  // namespace vendaro::printing
