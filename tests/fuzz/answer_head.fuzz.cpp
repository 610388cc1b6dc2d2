// The head of a main PC's answer, line by line as libcurl hands it over,
// and the relay's answer made of it: any lines give a status of at most three
// digits and headers that a strict HTTP reader takes, and the relay's answer
// reads back as one whole answer.
#include <sstream>
#include <string_view>

#include <boost/beast/http/parser.hpp>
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
    FUZZ_CHECK(!name.empty() && name.find(':') == std::string::npos);
    FUZZ_CHECK(value.empty() || (value.front() != ' ' && value.front() != '\t' && value.back() != ' ' &&
                                 value.back() != '\t'));
    for (const char c : value) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 || c == '\t');
  }
  // Only a final answer reaches the relay.
  if (!head_done) return 0;
  answer.body = "body";
  const auto relayed = relay::relay_answer(std::move(answer));
  std::ostringstream written;
  written << relayed.response;
  boost::beast::http::response_parser<boost::beast::http::string_body> reader;
  boost::beast::error_code ec;
  const std::string text = written.str();
  reader.eager(true);
  reader.put(boost::asio::buffer(text), ec);
  FUZZ_CHECK(!ec && reader.is_done());
  return 0;
}
