// The main PC's answer to the pairing request: any status and body give the
// pairing's fields or one answer for the interface, whose body is JSON.
#include "fuzz_support.h"
#include "pairing/pair_route.h"
#include "relay/http/json_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vendaro;
  if (size < 2) return 0;
  // First two bytes: the status (100 to 999); then the body.
  pairing::MainPcAnswer answer;
  answer.status = 100 + (data[0] << 8 | data[1]) % 900;
  answer.body = std::string(fuzz::as_text(data + 2, size - 2));
  const auto read = pairing::read_pair_answer(answer);
  if (const auto* fields = std::get_if<pairing::PairAnswer>(&read)) {
    FUZZ_CHECK(answer.status >= 200 && answer.status <= 299);
    FUZZ_CHECK(!fields->deviceToken.empty());
    return 0;
  }
  const auto& response = std::get<relay::http::Response>(read);
  const unsigned status = response.result_int();
  if (status < 200 || status == 204 || status == 304)
    FUZZ_CHECK(response.body().empty());
  else
    FUZZ_CHECK(relay::http::parse_json_value(response.body()).has_value());
  // A status HTTP does not define is a bad answer; any other refusal is passed on.
  if (answer.status < 100 || answer.status > 599)
    FUZZ_CHECK(status == 502);
  else if (answer.status < 200 || answer.status > 299)
    FUZZ_CHECK(status == answer.status);
  return 0;
}
