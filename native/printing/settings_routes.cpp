// GET and PUT /kesta/settings: the station's bill-printer choice.
#include <variant>

#include "printing/bill_printer.h"
#include "printing/print_job.h"
#include "printing/printing_routes.h"
#include "printing/settings_file.h"
#include "relay/error_response.h"
#include "relay/http/plain_answers.h"
#include "relay/relay_state.h"

namespace vendaro::printing {

namespace {

// The helper's list names the printer exactly as Windows reports it.
bool lists_printer(const nlohmann::json& answer, const std::string& name) {
  // An answer of another shape counts as "not listed", so the caller refuses the printer instead
  // of failing on a type error.
  if (!answer.is_object()) return false;
  auto printers = answer.find("printers");
  if (printers == answer.end() || !printers->is_array()) return false;
  for (const auto& printer : *printers) {
    if (!printer.is_object()) continue;
    auto listed = printer.find("name");
    // The whole name must match byte for byte; a difference in upper and lower case is no match.
    if (listed != printer.end() && listed->is_string() && listed->get_ref<const std::string&>() == name) return true;
  }
  return false;
}

}  // namespace

boost::asio::awaitable<Response> get_settings(PrintingPtr printing, StatePtr, Request) {
  co_return relay::json_answer(settings_view(*printing));
}

boost::asio::awaitable<Response> save_settings(PrintingPtr printing, StatePtr state, Request, nlohmann::json body) {
  auto settings = read_kesta_settings(body);
  if (auto* fault = std::get_if<std::string>(&settings)) co_return relay::http::json_body_mistyped(*fault);

  // The fault above was about JSON types; from here on it is about values, and the sentence is
  // meant for the user.
  auto checked = validate_bill_printer(std::get<KestaSettings>(settings).billPrinter);
  if (auto* sentence = std::get_if<std::string>(&checked))
    co_return relay::error_response(422, "VALIDATION_FAILED", *sentence);
  auto choice = std::get<BillPrinterChoice>(std::move(checked));

  // Only a local printer needs the helper. Mode "main" can be saved on a station without one,
  // while "local" is then refused with the 501 from print_helper_job, and nothing is written.
  if (choice.mode == "local") {
    auto listed = co_await print_helper_job(printing, state, {"list"}, std::nullopt);
    if (auto* refusal = std::get_if<Response>(&listed)) co_return std::move(*refusal);
    if (!lists_printer(std::get<nlohmann::json>(listed), choice.printerName))
      co_return relay::error_response(422, "PRINTER_NOT_FOUND",
                                      "That printer is not on this PC. Plug it in and choose it from the list.");
  }

  // Flushing to disk may take a while: not on a relay worker. Once started,
  // the save finishes even when the client goes away.
  auto pool = state->blocking;
  // The task holds its own copies of the folder and the choice, so it does not depend on this
  // coroutine still being there.
  auto failure = co_await pool->run(
      [dir = printing->data_dir, choice] { return save_settings_file(dir, choice); });
  if (failure) co_return relay::error_response(500, "KESTA_ERROR", "Could not save the settings: " + *failure);
  // Reads the file back, so the client sees what is stored now, which may already be a later save.
  co_return relay::json_answer(settings_view(*printing));
}

}  // namespace vendaro::printing
