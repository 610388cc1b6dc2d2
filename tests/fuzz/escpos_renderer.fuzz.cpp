// The print helper's "escpos" kind end to end: the ticket on standard input,
// the escpos renderer, a recording device.
#include "printing_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vendaro::fuzz::run_print(data, size, "escpos");
  return 0;
}
