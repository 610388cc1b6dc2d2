// The relay's JSON request body reader.
#include <string>

#include "fuzz_support.h"
#include "relay/http/json_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vendaro::relay::http;
  const auto text = vendaro::fuzz::as_text(data, size);
  const JsonBody body = parse_json_body(text);
  if (body.value) {
    FUZZ_CHECK(!body.wrong_shape);
    // A value is whole only with nothing but white space after it: JSON has
    // no place for a NUL byte, and the reader does not stop at one.
    FUZZ_CHECK(text.find('\0') == std::string_view::npos);
    FUZZ_CHECK(parse_json_body(std::string(text) + " \n\t\r").value == body.value);
    FUZZ_CHECK(!parse_json_body(std::string(text) + '\0' + "{{{").value);
    FUZZ_CHECK(!parse_json_body(std::string(text) + " x").value);
    (void)json_type_name(*body.value);
    if (body.value->is_object())
      for (const auto& [key, member] : body.value->items()) (void)invalid_type(member, key);
  } else {
    FUZZ_CHECK(!body.description.empty());
    FUZZ_CHECK(!body.wrong_shape || body.description.starts_with("duplicate field `"));
  }
  return 0;
}
