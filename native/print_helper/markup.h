#pragma once
// Ticket markup: plain UTF-8 text whose lines may start with an in-band
// marker (GS, one or two capital letters, a colon).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vendaro::print_helper {

// Lines cut at LF; a CR right before the LF goes too. No empty line after a
// final LF; an empty text has no lines.
std::vector<std::string_view> split_lines(std::string_view text);

// Column count of the layout header on the first line, or none.
std::optional<std::uint64_t> parse_layout_header(std::string_view text);

enum class Align { left, centre, right };

struct StyledLine {
  std::string_view text;
  std::uint16_t size = 100;  // percent of the normal size, 30..500
  Align align = Align::left;
  bool bold = false;
};

std::optional<StyledLine> parse_styled_line(std::string_view line);

// Width of a line in character cells.
std::int64_t line_columns(std::string_view line);

enum class LineKind {
  header,  // never printed
  qr,
  styled,  // designed mode; `styled` empty when the line was refused
  bold,
  large,
  fit,
  title,
  plain,
};

struct TicketLine {
  LineKind kind;
  std::string_view line;  // the whole line as it stands
  std::string_view body;  // text after the marker (QR data for QR lines)
  std::optional<StyledLine> styled;
};

struct Ticket {
  bool designed = false;
  std::uint64_t columns = 0;  // the header's number in designed mode
  std::vector<TicketLine> lines;
};

// Cuts the text into lines and decides each line's kind.
Ticket read_ticket(std::string_view text);

}  // namespace vendaro::print_helper
