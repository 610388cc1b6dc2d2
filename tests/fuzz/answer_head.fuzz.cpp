// The head of a main PC's answer, line by line as libcurl hands it over,
// and the relay's answer made of it: any lines give a status of at most three
// digits and headers whose values have no white space around them, and the
// relay either passes the answer on or answers 502.
#include <sstream>
#include <string_view>

#include <boost/beast/http/write.hpp>

#include "fuzz_support.h"
#include "pairing/curl_transfer.h"
#include "relay/forward.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vendaro;
  std::string_view rest = fuzz::as_text(data, size);
  pairing::MainPcAnswer answer;
  bool head_done = false;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const auto line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());
    pairing::read_head_line(line, answer, head_done);
    if (line.starts_with("HTTP/")) FUZZ_CHECK(answer.headers.empty() && !head_done);
  }
  FUZZ_CHECK(answer.status <= 999);
  if (head_done) FUZZ_CHECK(answer.status >= 200);
  for (const auto& [name, value] : answer.headers) {
    FUZZ_CHECK(name.find(':') == std::string::npos && name.find('\n') == std::string::npos);
    FUZZ_CHECK(value.empty() || (value.front() != ' ' && value.front() != '\t' && value.back() != ' ' &&
                                 value.back() != '\t' && value.back() != '\r'));
  }
  if (answer.status < 100) return 0;  // no answer the relay would pass on
  answer.body = "body";
  const auto relayed = relay::relay_answer(std::move(answer));
  std::ostringstream written;
  written << relayed.response;
  FUZZ_CHECK(written.str().starts_with("HTTP/1.1 "));
  return 0;
}
