// settings.json as read for every print: anything not understood is the
// default choice (a value followed by anything but white space too), and a
// choice it takes is written back and read the same.
#include <string>

#include "fuzz_support.h"
#include "printing/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vendaro::printing;
  const auto text = vendaro::fuzz::as_text(data, size);
  const BillPrinterChoice choice = settings_from_file_bytes(text);
  FUZZ_CHECK(choice.mode == "main" || choice.mode == "local");
  FUZZ_CHECK(choice.printerKind == "thermal" || choice.printerKind == "normal" || choice.printerKind == "escpos");
  FUZZ_CHECK(settings_from_file_bytes(settings_file_text(choice)) == choice);
  // Anything but white space after the value leaves nothing understood.
  FUZZ_CHECK(settings_from_file_bytes(std::string(text) + '\0' + "{{{") == default_bill_printer());
  FUZZ_CHECK(settings_from_file_bytes(std::string(text) + " x") == default_bill_printer());
  if (!(choice == default_bill_printer())) FUZZ_CHECK(text.find('\0') == std::string_view::npos);
  return 0;
}
