#include <string_view>

#include "printing/helper_runner.h"
#include "relay/http/json_body.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vendaro::printing {

namespace {

// The last line that is not blank; a CR right before an LF ends the line too.
std::optional<std::string_view> last_non_blank_line(std::string_view text) {
  std::optional<std::string_view> last;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!text::is_blank(line)) last = line;
    if (end == std::string_view::npos) return last;
    start = end + 1;
  }
}

}  // namespace

HelperResult read_helper_answer(const std::string& output) {
  // One stray byte that is not UTF-8 spoils the whole output.
  if (!text::is_valid_utf8(output)) return HelperFailure{HELPER_NO_ANSWER};
  auto line = last_non_blank_line(output);
  if (!line) return HelperFailure{HELPER_NO_ANSWER};
  // A byte-order mark is not JSON white space (the parser would skip it).
  if (line->starts_with("\xEF\xBB\xBF")) return HelperFailure{HELPER_NO_ANSWER};
  auto value = relay::http::parse_json_value(*line);
  if (!value) return HelperFailure{HELPER_NO_ANSWER};
  if (value->is_object()) {
    auto error = value->find("error");
    if (error != value->end() && error->is_string()) return HelperFailure{error->get<std::string>()};
  }
  return std::move(*value);
}

}  // namespace vendaro::printing
