#pragma once
// settings.json in the data folder: the bill-printer choice of this station.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "printing/bill_printer.h"
#include "printing/local_printing.h"

namespace vendaro::printing {

// The stored choice, read afresh; anything missing or not understood gives
// the default choice.
BillPrinterChoice load_settings(const std::filesystem::path& data_dir);
// The same reading of the file's bytes.
BillPrinterChoice settings_from_file_bytes(std::string_view bytes);

// The file's bytes for a canonical choice (two-space indentation, fixed
// member order, no final line end).
std::string settings_file_text(const BillPrinterChoice& choice);

// Replaces settings.json through settings.tmp (flushed to disk, then renamed
// over it). Saves run one at a time. The operating system's error text on
// failure.
std::optional<std::string> save_settings_file(const std::filesystem::path& data_dir, const BillPrinterChoice& choice);

// {"billPrinter": <stored choice>, "printingAvailable": <helper present>}
nlohmann::json settings_view(const LocalPrinting& printing);

}  // namespace vendaro::printing
