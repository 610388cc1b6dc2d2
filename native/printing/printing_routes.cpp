// GET /kesta/printers, GET /kesta/paper and POST /kesta/print: this PC's own
// printers, each action one run of the print helper.
#include "printing/printing_routes.h"

#include <optional>
#include <string>
#include <variant>

#include "printing/bill_printer.h"
#include "printing/print_job.h"
#include "printing/settings_file.h"
#include "printing/test_page.h"
#include "relay/error_response.h"
#include "relay/http/json_body.h"
#include "relay/http/plain_answers.h"
#include "relay/http/query.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vendaro::printing {

namespace {

constexpr std::size_t MAX_PRINT_TEXT = 204'800;  // bytes of UTF-8
constexpr std::size_t DOCUMENT_NAME_LIMIT = 80;  // Unicode scalar values
constexpr const char* DEFAULT_DOCUMENT_NAME = "Tavolen bill";

// What follows the first '?': "/kesta/paper?printer=A" gives "printer=A". The result is a view, so
// the request must stay alive while it is used.
std::string_view query_of(const Request& request) {
  std::string_view target = request.target();
  auto mark = target.find('?');
  return mark == std::string_view::npos ? std::string_view{} : target.substr(mark + 1);
}

}  // namespace

std::variant<PrintInput, std::string> read_print_input(const nlohmann::json& value) {
  using relay::http::invalid_type;
  if (!value.is_object()) return invalid_type(value, "struct PrintInput");
  PrintInput input;
  // Both strings follow the same rule through a pointer to their slot. Null or absent leaves the
  // slot unset, while an empty string does set it.
  for (auto [name, slot] : {std::pair{"text", &input.text}, std::pair{"document", &input.document}}) {
    auto member = value.find(name);
    if (member == value.end() || member->is_null()) continue;
    if (!member->is_string()) return invalid_type(*member, "a string");
    *slot = member->get<std::string>();
  }
  if (auto test = value.find("test"); test != value.end()) {
    if (!test->is_boolean()) return invalid_type(*test, "a boolean");
    input.test = test->get<bool>();
  }
  return input;
}

boost::asio::awaitable<Response> list_printers(PrintingPtr printing, StatePtr state, Request) {
  // Asked here first because print_helper_job would answer 501; the list route reports a missing
  // helper as an ordinary answer instead.
  if (!printing->helper)
    co_return relay::json_answer({{"available", false}, {"printers", nlohmann::json::array()}});
  auto listed = co_await print_helper_job(printing, state, {"list"}, std::nullopt);
  if (auto* refusal = std::get_if<Response>(&listed)) co_return std::move(*refusal);
  auto& answer = std::get<nlohmann::json>(listed);
  // Stays an empty list when the answer is no object or has no "printers".
  nlohmann::json printers = nlohmann::json::array();
  if (answer.is_object()) {
    // Passed on as the helper gave it, whatever its shape.
    if (auto member = answer.find("printers"); member != answer.end()) printers = std::move(*member);
  }
  co_return relay::json_answer({{"available", true}, {"printers", std::move(printers)}});
}

boost::asio::awaitable<Response> probe_paper(PrintingPtr printing, StatePtr state, Request request) {
  std::string fault;
  auto fields = relay::http::query_fields(query_of(request), {"printer"}, &fault);
  // A query that cannot be read is refused before a helper is started.
  if (!fields) co_return relay::http::query_rejected(fault);
  // As decoded, not trimmed (the helper trims); bytes that are not UTF-8
  // cannot be a printer's name and are replaced.
  std::string printer = text::utf8_lossy(fields->at("printer"));
  auto probed = co_await print_helper_job(printing, state, {"paper", std::move(printer)}, std::nullopt);
  if (auto* refusal = std::get_if<Response>(&probed)) co_return std::move(*refusal);
  co_return relay::json_answer(std::get<nlohmann::json>(probed));
}

// The checks run from the body's shape to the chosen printer to the text, and the first that fails
// decides the answer. An empty text on a station without a chosen printer therefore gives 409, not
// 422.
boost::asio::awaitable<Response> print_bill_handler(PrintingPtr printing, StatePtr state, Request,
                                                    nlohmann::json body) {
  auto read = read_print_input(body);
  if (auto* fault = std::get_if<std::string>(&read)) co_return relay::http::json_body_mistyped(*fault);
  auto& input = std::get<PrintInput>(read);

  // The printer comes from the station's own choice, read at this moment.
  auto choice = load_settings(printing->data_dir);
  // A missing or unreadable settings file loads as mode "main", so it ends here too.
  if (choice.mode != "local" || choice.printerName.empty())
    co_return relay::error_response(409, "LOCAL_PRINTER_NOT_CHOSEN",
                                    "No printer of this PC is chosen for bills. Open Settings and choose one.");

  std::string text;
  // A test wins over any text sent with it; that text is ignored.
  if (input.test) {
    text = printer_test_page(test_page_computer_name(), choice.printerName, choice.printerKind);
  } else if (!input.text || text::is_blank(*input.text)) {
    co_return relay::error_response(422, "VALIDATION_FAILED", "There is nothing to print.");
  } else {
    // Blankness only decides whether to print: the text goes on untrimmed, with its leading and
    // trailing blank lines.
    text = std::move(*input.text);
  }
  // Bytes, not characters: 204,800 pass and 204,801 do not. The test page takes the same check.
  if (text.size() > MAX_PRINT_TEXT)
    co_return relay::error_response(413, "TOO_LARGE", "That is too much to print at once.");

  std::string document = DEFAULT_DOCUMENT_NAME;
  if (input.document) {
    // Cut first, then tested for blankness: a name of 80 spaces followed by letters keeps the
    // default name. Cutting by scalar values never splits a character.
    auto head = text::first_scalars(*input.document, DOCUMENT_NAME_LIMIT);
    if (!text::is_blank(head)) document = std::string(head);
  }

  // Printer name, kind and document name travel as argument words, the text through the helper's
  // standard input. The content of a successful answer is not used; only a failure changes the
  // reply.
  auto printed = co_await print_helper_job(
      printing, state, {"print", choice.printerName, choice.printerKind, std::move(document)}, std::move(text));
  if (auto* refusal = std::get_if<Response>(&printed)) co_return std::move(*refusal);
  co_return relay::json_answer({{"printed", true}});
}

}  // namespace vendaro::printing
