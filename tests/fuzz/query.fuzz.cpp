// The relay's query string parser and the query records read from it.
#include "fuzz_support.h"
#include "relay/http/query.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vendaro::relay::http;
  const std::string_view query = vendaro::fuzz::as_text(data, size);
  std::size_t decoded = 0;
  for (const auto& [key, value] : parse_query(query)) decoded += key.size() + value.size();
  // Separators are left out of the sum and decoding may only shorten text, so `a=b` counts 2
  // against its 3 bytes.
  FUZZ_CHECK(decoded <= query.size());
  FUZZ_CHECK(form_decode(query).size() <= query.size());
  std::string description;
  const auto fields = query_fields(query, {"printer", "kind"}, &description);
  // Success must carry both requested names; a refusal must have filled in the description.
  FUZZ_CHECK(fields ? fields->size() == 2 : !description.empty());
  return 0;
}
