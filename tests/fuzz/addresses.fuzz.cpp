// Host and fingerprint texts as staff type them, the text helpers under
// them, and the checks the event socket makes before it builds a URL or
// sends the device token.
#include "fuzz_support.h"
#include "pairing/addresses.h"
#include "relay/events_socket.h"
#include "text/hex.h"
#include "text/letter_case.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vendaro::pairing;
  using namespace vendaro::text;
  const std::string_view typed = vendaro::fuzz::as_text(data, size);
  const std::string lossy = utf8_lossy(typed);
  FUZZ_CHECK(is_valid_utf8(lossy));
  FUZZ_CHECK(!is_valid_utf8(typed) || lossy == typed);
  FUZZ_CHECK(unicode_lower(lossy).size() <= 4 * lossy.size() + 4);
  FUZZ_CHECK(parse_hex(lower_hex(typed)) == std::string(typed));
  const std::string_view trimmed = trim_unicode_space(typed);
  FUZZ_CHECK(trimmed.data() >= typed.data() && trimmed.data() + trimmed.size() <= typed.data() + typed.size());
  FUZZ_CHECK(trim_unicode_space(trimmed) == trimmed);
  if (auto host = normalize_host(typed)) {
    FUZZ_CHECK(!host->empty());
    FUZZ_CHECK(host->find('/') == std::string::npos);
    FUZZ_CHECK(normalize_host(*host) == host);
    const auto name = server_name_for(*host);
    (void)vendaro::relay::url_host_usable(*host);
    (void)name;
  }
  if (auto fingerprint = normalize_fingerprint(typed)) {
    FUZZ_CHECK(fingerprint->size() == 64);
    FUZZ_CHECK(fingerprint->find_first_not_of("0123456789abcdef") == std::string::npos);
  }
  (void)server_name_for(typed);
  (void)vendaro::relay::valid_device_token_header(typed);
  return 0;
}
