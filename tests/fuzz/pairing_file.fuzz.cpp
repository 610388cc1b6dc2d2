// pairing.json as read at start: a record the reader takes is written back
// by the writer and read again unchanged, and none is taken with anything
// but white space after the object.
#include <string>

#include "fuzz_support.h"
#include "pairing/pairing_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vendaro::pairing;
  const auto text = vendaro::fuzz::as_text(data, size);
  const auto record = parse_pairing_file(text);
  if (!record) return 0;
  // Whole only with nothing but white space after the object.
  FUZZ_CHECK(text.find('\0') == std::string_view::npos);
  FUZZ_CHECK(!parse_pairing_file(std::string(text) + '\0' + "{{{"));
  FUZZ_CHECK(!parse_pairing_file(std::string(text) + " x"));
  FUZZ_CHECK(record->deviceToken.empty());
  const std::string written = serialize_pairing(*record);
  const auto again = parse_pairing_file(written);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->hosts == record->hosts && again->port == record->port &&
             again->fingerprint == record->fingerprint && again->deviceId == record->deviceId &&
             again->kind == record->kind && again->name == record->name &&
             again->restaurantName == record->restaurantName && again->tokenProtected == record->tokenProtected);
  FUZZ_CHECK(serialize_pairing(*again) == written);
  return 0;
}
