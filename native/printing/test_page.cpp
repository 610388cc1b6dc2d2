/*
 * Builds the plain text that a test print sends in place of a bill, filled with the computer's
 * name, the printer's name and a readable label for its kind.
 */
#include "printing/test_page.h"

#include "platform/env.h"
#include "text/utf8.h"

namespace vendaro::printing {

std::string_view printer_kind_label(std::string_view kind) {
  if (kind == "normal") return "Normal printer (A4 / inkjet / laser) - receipt size";
  if (kind == "escpos") return "Thermal - direct ESC/POS";
  // Covers "thermal" and any kind not named above.
  return "Thermal receipt printer";
}

std::string printer_test_page(std::string_view computer_name, std::string_view printer_name, std::string_view kind) {
  std::string page;
  page += "Vendaro printer test\n";
  page += std::string(32, '-') + "\n";
  page += "This PC: " + std::string(computer_name) + "\n";
  page += "Printer: " + std::string(printer_name) + "\n";
  page += "Type: " + std::string(printer_kind_label(kind)) + "\n";
  page += "\n";
  page += "If you can read this, bills printed\n";
  page += "from this PC will come out here.\n";
  return page;
}

std::string test_page_computer_name() {
  auto name = platform::env_var("COMPUTERNAME");
  // A name that is not valid UTF-8 is treated like an unset one, so its bytes never reach the
  // page.
  if (name && text::is_valid_utf8(*name)) return *name;
  return "this PC";
}

}  // namespace vendaro::printing
