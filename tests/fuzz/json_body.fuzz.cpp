// The relay's JSON request body reader.
#include "fuzz_support.h"
#include "relay/http/json_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vendaro::relay::http;
  const JsonBody body = parse_json_body(vendaro::fuzz::as_text(data, size));
  if (body.value) {
    FUZZ_CHECK(!body.wrong_shape);
    (void)json_type_name(*body.value);
    if (body.value->is_object())
      for (const auto& [key, member] : body.value->items()) (void)invalid_type(member, key);
  } else {
    FUZZ_CHECK(!body.description.empty());
    FUZZ_CHECK(!body.wrong_shape || body.description.starts_with("duplicate field `"));
  }
  return 0;
}
