// The relay's reader of ovo-print's output: the answer line, or a failure.
#include "fuzz_support.h"
#include "printing/helper_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vendaro::printing;
  const HelperResult result = read_helper_answer(std::string(vendaro::fuzz::as_text(data, size)));
  // A failure's sentence is the helper's own text, which may be anything.
  if (!std::holds_alternative<HelperFailure>(result)) {
    // What the relay does with an answer: it sends it on as JSON.
    (void)std::get<nlohmann::json>(result).dump();
  }
  return 0;
}
