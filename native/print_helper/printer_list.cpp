/*
 * Builds the JSON answers about installed printers and their paper. For the list, entries from the
 * printer source are filtered, sorted and stripped of adjacent repeats, then labelled with a
 * connection type guessed from the port name. For paper, the device's dot counts become
 * millimetres, and the printable width picks a column count. Nothing is kept between calls.
 */
#include "print_helper/printer_list.h"

#include <algorithm>
#include <cmath>

#include "text/letter_case.h"
#include "text/unicode_space.h"

namespace vendaro::print_helper {
namespace {

// Ports are compared in this form, so case and surrounding blanks do not matter.
std::string normalised_port(std::string_view port) { return text::ascii_lower(text::trim_unicode_space(port)); }

bool is_ascii_digit(char ch) { return ch >= '0' && ch <= '9'; }

nlohmann::json width_value(float mm) {
  // JSON has no number for infinity or NaN, so such a width becomes null.
  if (!std::isfinite(mm)) return nullptr;
  return static_cast<double>(mm);
}

}  // namespace

// The first match wins, so the order of the tests counts. A colon alone proves nothing: "com1:"
// and "lpt1:" have one too, and only a leading digit makes such a port a network one.
std::string classify_connection(std::string_view raw_port) {
  const std::string port = normalised_port(raw_port);
  const std::string_view p = port;
  if (p.starts_with("usb") || p.starts_with("dot4")) return "usb";
  if (p.starts_with("ip_") || p.starts_with("wsd") || p.starts_with("\\\\")) return "network";
  if (p.find("://") != std::string_view::npos) return "network";
  if (p.find(':') != std::string_view::npos && !p.empty() && is_ascii_digit(p.front())) return "network";
  if (p.size() < 3) return "other";
  if (p.starts_with("com")) return "serial";
  if (p.starts_with("lpt")) return "parallel";
  return "other";
}

bool keep_printer(const platform::PrinterEntry& entry) {
  const std::string port = normalised_port(entry.port);
  for (const char* skipped : {"nul:", "file:", "shrfax:", "xpsport:", "portprompt:"}) {
    // The whole port must match, so a longer port that merely begins with "file:" is kept.
    if (port == skipped) return false;
  }
  const std::string name = text::ascii_lower(entry.name);
  const std::string_view n = name;
  if (n.starts_with("microsoft print to pdf") || n.starts_with("microsoft xps document writer"))
    return false;
  if (n.find("onenote") != std::string_view::npos) return false;
  // Only the exact name "fax" is dropped; a printer called "Fax Office" stays.
  return n != "fax";
}

// Names that differ only in case compare as equal, and the stable sort then leaves them in the
// order the source gave.
bool compare_printers(const platform::PrinterEntry& a, const platform::PrinterEntry& b) {
  const bool a_usb = classify_connection(a.port) == "usb";
  const bool b_usb = classify_connection(b.port) == "usb";
  if (a_usb != b_usb) return a_usb;
  // Byte order of UTF-8 is code point order; a prefix sorts first.
  return text::unicode_lower(a.name) < text::unicode_lower(b.name);
}

std::vector<platform::PrinterEntry> listed_printers(std::vector<platform::PrinterEntry> printers) {
  std::vector<platform::PrinterEntry> kept;
  for (auto& entry : printers) {
    if (keep_printer(entry)) kept.push_back(std::move(entry));
  }
  std::stable_sort(kept.begin(), kept.end(), compare_printers);
  std::vector<platform::PrinterEntry> listed;
  for (auto& entry : kept) {
    // Compares with the last listed name only, byte for byte; of such neighbours the first in sort
    // order stays.
    if (!listed.empty() && listed.back().name == entry.name) continue;
    listed.push_back(std::move(entry));
  }
  return listed;
}

nlohmann::json list_answer(platform::PrinterSource& source) {
  const std::string default_name = source.default_printer_name();
  nlohmann::json printers = nlohmann::json::array();
  for (const auto& entry : listed_printers(source.enumerate_printers())) {
    printers.push_back({{"connection", classify_connection(entry.port)},
                        {"isDefault", entry.name == default_name},
                        {"name", entry.name},
                        {"port", entry.port}});
  }
  return {{"printers", std::move(printers)}};
}

// The paper is taken to be at least as wide as the printable area. At 203 dpi, 576 printable dots
// give 576 * 25.4 / 203, about 72.07 mm. The caller must rule out a resolution of zero.
PaperWidths paper_widths(const platform::PaperDeviceValues& v) {
  const float dpi = static_cast<float>(v.logpixels_x);
  const float paper = static_cast<float>(std::max(v.physical_width, v.horzres));
  const float printable = static_cast<float>(v.horzres);
  // Each step rounded to single precision, as the answer's digits show.
  const float paper_product = paper * 25.4f;
  const float printable_product = printable * 25.4f;
  return {paper_product / dpi, printable_product / dpi};
}

// The limits belong to the wider class: 72 mm gives 42 columns, exactly 40 mm gives 32, and
// anything narrower gives 24.
unsigned suggested_columns(float printable_mm) {
  if (printable_mm >= 60.0f) return 42;
  if (printable_mm >= 40.0f) return 32;
  return 24;
}

nlohmann::json paper_answer(platform::PrinterSource& source, std::string_view word) {
  const nlohmann::json not_found = {{"columns", 32}, {"found", false}};
  const std::string printer(text::trim_unicode_space(word));
  // A blank name is answered without asking the source. The not-found answer still carries a
  // column count, so a caller can read "columns" in either case.
  if (printer.empty()) return not_found;
  const auto values = source.paper_device_values(printer);
  // Values below 1 cannot describe a usable device, and a zero horizontal resolution would be a
  // divisor in paper_widths.
  if (!values || values->logpixels_x < 1 || values->logpixels_y < 1 || values->horzres < 1)
    return not_found;
  const PaperWidths widths = paper_widths(*values);
  const std::string form = source.default_form_name(printer);
  return {{"columns", suggested_columns(widths.printable_mm)},
          {"found", true},
          {"paperMm", width_value(widths.paper_mm)},
          {"paperName", std::string(text::trim_unicode_space(form))},
          {"printableMm", width_value(widths.printable_mm)}};
}

}  // namespace vendaro::print_helper
