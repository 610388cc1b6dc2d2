// settings.json as read for every print: anything not understood is the
// default choice, and a choice it takes is written back and read the same.
#include "fuzz_support.h"
#include "printing/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vendaro::printing;
  const BillPrinterChoice choice = settings_from_file_bytes(vendaro::fuzz::as_text(data, size));
  FUZZ_CHECK(choice.mode == "main" || choice.mode == "local");
  FUZZ_CHECK(choice.printerKind == "thermal" || choice.printerKind == "normal" || choice.printerKind == "escpos");
  FUZZ_CHECK(settings_from_file_bytes(settings_file_text(choice)) == choice);
  return 0;
}
