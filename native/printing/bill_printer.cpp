/*
 * Turns JSON into a bill-printer choice in two steps. read_kesta_settings checks shapes and types
 * only, and validate_bill_printer then checks the values and brings them to canonical form.
 * Loading the settings file and saving through the route both run the steps in this order, so a
 * well-typed but unknown mode passes the first and is refused by the second.
 */
#include "printing/bill_printer.h"

#include "relay/http/json_body.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vendaro::printing {

namespace {

using relay::http::invalid_type;

// A present member must be a string (null included is a mistake).
bool read_text(const nlohmann::json& object, const char* name, std::string& into, std::string& fault) {
  auto member = object.find(name);
  // An absent member leaves `into` untouched, which is how the struct's defaults survive.
  if (member == object.end()) return true;
  if (!member->is_string()) {
    fault = invalid_type(*member, "a string");
    return false;
  }
  into = member->get<std::string>();
  return true;
}

}  // namespace

std::variant<BillPrinterChoice, std::string> validate_bill_printer(const BillPrinterChoice& choice) {
  std::string kind(text::trim_unicode_space(choice.printerKind));
  if (kind.empty()) kind = "thermal";
  if (kind != "thermal" && kind != "normal" && kind != "escpos") return std::string("Choose the printer type.");

  // The kind is checked before this, so an unknown kind is refused even for "main", while a
  // printer name sent along is dropped.
  if (choice.mode.empty() || choice.mode == "main") return BillPrinterChoice{"main", "", kind};
  if (choice.mode == "local") {
    std::string name(text::trim_unicode_space(choice.printerName));
    if (name.empty()) return std::string("Choose a printer of this PC.");
    // Counted after trimming and not in bytes: 200 letters of two bytes each take 400 bytes and
    // still pass.
    if (text::scalar_count(name) > PRINTER_NAME_LIMIT) return std::string("The printer name is too long.");
    return BillPrinterChoice{"local", std::move(name), kind};
  }
  return std::string("Choose where the bills print.");
}

std::variant<KestaSettings, std::string> read_kesta_settings(const nlohmann::json& value) {
  if (!value.is_object()) return invalid_type(value, "struct KestaSettings");
  KestaSettings settings;
  auto member = value.find("billPrinter");
  if (member == value.end()) return settings;
  if (!member->is_object()) return invalid_type(*member, "struct BillPrinterChoice");
  std::string fault;
  auto& choice = settings.billPrinter;
  if (!read_text(*member, "mode", choice.mode, fault) || !read_text(*member, "printerName", choice.printerName, fault) ||
      !read_text(*member, "printerKind", choice.printerKind, fault))
    return fault;
  return settings;
}

nlohmann::json bill_printer_json(const BillPrinterChoice& choice) {
  return {{"mode", choice.mode}, {"printerKind", choice.printerKind}, {"printerName", choice.printerName}};
}

}  // namespace vendaro::printing
