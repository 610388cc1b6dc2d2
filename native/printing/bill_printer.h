#pragma once
// Where this PC's bills come out: the main PC's printer, or one of this PC.
#include <cstddef>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace vendaro::printing {

inline constexpr std::size_t PRINTER_NAME_LIMIT = 200;  // Unicode scalar values

struct BillPrinterChoice {
  std::string mode = "main";           // "main" or "local"
  std::string printerName;             // empty in mode "main"
  std::string printerKind = "thermal"; // "thermal", "normal" or "escpos"
  bool operator==(const BillPrinterChoice&) const = default;
};

inline BillPrinterChoice default_bill_printer() { return {}; }

// The content of settings.json and the body of PUT /kesta/settings.
struct KestaSettings {
  BillPrinterChoice billPrinter;
};

// The canonical choice, or the sentence that says what to fix.
std::variant<BillPrinterChoice, std::string> validate_bill_printer(const BillPrinterChoice& choice);

// Reads the record from parsed JSON (absent members take their defaults;
// present ones must be strings). On a wrong shape, the description of it.
std::variant<KestaSettings, std::string> read_kesta_settings(const nlohmann::json& value);

nlohmann::json bill_printer_json(const BillPrinterChoice& choice);

}  // namespace vendaro::printing
