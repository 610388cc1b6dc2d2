#pragma once
// The `list` and `paper` answers, computed from what the printer source
// reports.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printers.h"

namespace vendaro::print_helper {

// "usb", "network", "serial", "parallel" or "other".
std::string classify_connection(std::string_view port);
// False for ports and names that are not real printers (PDF and XPS
// writers, fax, OneNote, null and file ports).
bool keep_printer(const platform::PrinterEntry& entry);
// USB printers first, then by lower-cased name; for a stable sort.
bool compare_printers(const platform::PrinterEntry& a, const platform::PrinterEntry& b);

// The kept printers in answer order, without repeated names.
std::vector<platform::PrinterEntry> listed_printers(std::vector<platform::PrinterEntry> printers);

nlohmann::json list_answer(platform::PrinterSource& source);

struct PaperWidths {
  float paper_mm;
  float printable_mm;
};
PaperWidths paper_widths(const platform::PaperDeviceValues& values);
unsigned suggested_columns(float printable_mm);

// `printer` is the word as given; it is trimmed here.
nlohmann::json paper_answer(platform::PrinterSource& source, std::string_view printer);

}  // namespace vendaro::print_helper
