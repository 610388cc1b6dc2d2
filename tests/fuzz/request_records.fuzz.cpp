// The records the relay's routes read from JSON bodies: the probe's target,
// the pair input, the bill-printer settings and the print input. A record
// that is taken comes back the same when written as JSON and read again.
#include "fuzz_support.h"
#include "pairing/request_records.h"
#include "printing/bill_printer.h"
#include "printing/printing_routes.h"
#include "relay/http/json_body.h"

namespace {

using nlohmann::json;
using namespace vendaro;

// A refusal must come with a non-empty sentence. A taken target is rebuilt from its two fields
// alone and read again, so anything else in the first body must not matter to the result.
void check_target(const json& body) {
  const auto read = pairing::read_target(body);
  const auto* target = std::get_if<pairing::Target>(&read);
  if (target == nullptr) {
    FUZZ_CHECK(!std::get<std::string>(read).empty());
    return;
  }
  const auto again = pairing::read_target(json{{"host", target->host}, {"port", target->port}});
  const auto* same = std::get_if<pairing::Target>(&again);
  FUZZ_CHECK(same != nullptr && same->host == target->host && same->port == target->port);
}

// Unlike a target, the input is written back as an array, so the reader's positional form is
// exercised even when the fuzzed body was an object. The order host, port, code, fingerprint is
// therefore part of what is checked. A refusal ends the check without a look at its sentence.
void check_pair_input(const json& body) {
  const auto read = pairing::read_pair_input(body);
  const auto* input = std::get_if<pairing::PairInput>(&read);
  if (input == nullptr) return;
  const auto again = pairing::read_pair_input(
      json::array({input->host, input->port, input->code, input->fingerprint}));
  const auto* same = std::get_if<pairing::PairInput>(&again);
  FUZZ_CHECK(same != nullptr && same->host == input->host && same->port == input->port &&
             same->code == input->code && same->fingerprint == input->fingerprint);
}

// Two stages can refuse: the reader may reject the body's shape, and validation may still reject a
// choice that was read. Only the second refusal is checked for a non-empty reason.
void check_settings(const json& body) {
  const auto read = printing::read_kesta_settings(body);
  const auto* settings = std::get_if<printing::KestaSettings>(&read);
  if (settings == nullptr) return;
  const auto valid = printing::validate_bill_printer(settings->billPrinter);
  const auto* choice = std::get_if<printing::BillPrinterChoice>(&valid);
  if (choice == nullptr) {
    FUZZ_CHECK(!std::get<std::string>(valid).empty());
    return;
  }
  // The canonical choice is valid as it stands, and survives its file form.
  const auto canonical = printing::validate_bill_printer(*choice);
  FUZZ_CHECK(std::get_if<printing::BillPrinterChoice>(&canonical) != nullptr &&
             std::get<printing::BillPrinterChoice>(canonical) == *choice);
  // The choice is wrapped under `billPrinter` again because the reader takes the whole settings
  // object, not the bare choice.
  const auto written = printing::read_kesta_settings(json{{"billPrinter", printing::bill_printer_json(*choice)}});
  FUZZ_CHECK(std::get_if<printing::KestaSettings>(&written) != nullptr &&
             std::get<printing::KestaSettings>(written).billPrinter == *choice);
}

void check_print_input(const json& body) {
  const auto read = printing::read_print_input(body);
  const auto* input = std::get_if<printing::PrintInput>(&read);
  if (input == nullptr) return;
  // The flag is written every time, while text and document are added only when present. An absent
  // field thus stays absent instead of becoming null, and the comparison below also tells absent
  // from empty.
  json written = {{"test", input->test}};
  if (input->text) written["text"] = *input->text;
  if (input->document) written["document"] = *input->document;
  const auto again = printing::read_print_input(written);
  const auto* same = std::get_if<printing::PrintInput>(&again);
  FUZZ_CHECK(same != nullptr && same->text == input->text && same->test == input->test &&
             same->document == input->document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto body = relay::http::parse_json_body(fuzz::as_text(data, size));
  if (!body.value) return 0;
  // The body may be any JSON value, not just an object, and each check gets the same one, so every
  // reader also meets records meant for the others.
  check_target(*body.value);
  check_pair_input(*body.value);
  check_settings(*body.value);
  check_print_input(*body.value);
  return 0;
}
