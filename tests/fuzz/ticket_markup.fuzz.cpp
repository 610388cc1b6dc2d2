// The ticket markup reader: lines, modes, the layout header and styled lines.
#include "fuzz_support.h"
#include "print_helper/markup.h"

using namespace vendaro::print_helper;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = vendaro::fuzz::as_text(data, size);
  const Ticket ticket = read_ticket(text);
  FUZZ_CHECK(ticket.lines.size() == split_lines(text).size());
  FUZZ_CHECK(ticket.designed == parse_layout_header(text).has_value());
  for (const TicketLine& line : ticket.lines) {
    // Every view points into the text it was cut from.
    FUZZ_CHECK(line.line.data() >= text.data() && line.line.data() + line.line.size() <= text.data() + text.size());
    FUZZ_CHECK(line.body.size() <= line.line.size());
    FUZZ_CHECK(line_columns(line.line) >= 0);
    if (line.styled) FUZZ_CHECK(line.styled->size >= 30 && line.styled->size <= 500);
    if (auto styled = parse_styled_line(line.line)) FUZZ_CHECK(styled->text.size() < line.line.size());
  }
  return 0;
}
