#include "printing/settings_file.h"

#include <mutex>
#include <string_view>
#include <system_error>
#include <variant>

#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/read_file.h"
#include "relay/http/json_body.h"

namespace vendaro::printing {

namespace {

constexpr const char* SETTINGS_FILE = "settings.json";
constexpr const char* SETTINGS_TEMP = "settings.tmp";

std::mutex save_mutex;  // overlapping saves would share settings.tmp

std::string json_string(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::strict);
}

// settings.json is a few hundred bytes; anything far larger is no file of ours.
constexpr std::size_t MAX_SETTINGS_FILE_BYTES = 1 << 20;

}  // namespace

BillPrinterChoice load_settings(const std::filesystem::path& data_dir) {
  // Only a regular file: a FIFO or device in its place must not hold the reader.
  auto read = platform::read_regular_file(data_dir / SETTINGS_FILE, MAX_SETTINGS_FILE_BYTES);
  if (!read) return default_bill_printer();
  return settings_from_file_bytes(*read);
}

BillPrinterChoice settings_from_file_bytes(std::string_view bytes) {
  // The JSON reader would skip a byte-order mark; the file format has none.
  if (bytes.starts_with("\xEF\xBB\xBF")) return default_bill_printer();
  auto value = relay::http::parse_json_strict(bytes);
  if (!value) return default_bill_printer();
  auto settings = read_kesta_settings(*value);
  if (settings.index() != 0) return default_bill_printer();
  auto checked = validate_bill_printer(std::get<KestaSettings>(settings).billPrinter);
  if (checked.index() != 0) return default_bill_printer();
  return std::get<BillPrinterChoice>(std::move(checked));
}

std::string settings_file_text(const BillPrinterChoice& choice) {
  return "{\n"
         "  \"billPrinter\": {\n"
         "    \"mode\": " + json_string(choice.mode) + ",\n"
         "    \"printerName\": " + json_string(choice.printerName) + ",\n"
         "    \"printerKind\": " + json_string(choice.printerKind) + "\n"
         "  }\n"
         "}";
}

std::optional<std::string> save_settings_file(const std::filesystem::path& data_dir, const BillPrinterChoice& choice) {
  const std::string bytes = settings_file_text(choice);
  std::lock_guard lock(save_mutex);
  if (auto error = platform::make_private_folder(data_dir)) return error;
  // After a power cut settings.json is the old file or the whole new one,
  // never a short one.
  return platform::replace_file(data_dir / SETTINGS_FILE, data_dir / SETTINGS_TEMP, bytes);
}

nlohmann::json settings_view(const LocalPrinting& printing) {
  return {{"billPrinter", bill_printer_json(load_settings(printing.data_dir))},
          {"printingAvailable", printing.helper != nullptr}};
}

}  // namespace vendaro::printing
