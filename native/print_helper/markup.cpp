#include "print_helper/markup.h"

#include "text/unicode_space.h"
#include "text/utf8.h"


namespace vendaro::print_helper {
namespace {

constexpr std::string_view kHeader = "\x1D" "D:";
constexpr std::string_view kStyled = "\x1D" "T:";
constexpr std::string_view kBold = "\x1D" "B:";
constexpr std::string_view kLarge = "\x1D" "I:";
constexpr std::string_view kFit = "\x1D" "F:";
constexpr std::string_view kQr = "\x1D" "QR:";

// Optional "+", then at least one ASCII digit and nothing else; the value
// must not exceed `max`.
std::optional<std::uint64_t> parse_unsigned(std::string_view s, std::uint64_t max) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(ch - '0');
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(lf + 1);
  }
  return lines;
}

std::optional<std::uint64_t> parse_layout_header(std::string_view text) {
  const std::size_t lf = text.find('\n');
  std::string_view first = text.substr(0, lf);
  if (lf != std::string_view::npos && !first.empty() && first.back() == '\r') first.remove_suffix(1);
  if (!first.starts_with(kHeader)) return std::nullopt;
  return parse_unsigned(text::trim_unicode_space(first.substr(kHeader.size())), UINT64_MAX);
}

std::optional<StyledLine> parse_styled_line(std::string_view line) {
  if (!line.starts_with(kStyled)) return std::nullopt;
  const std::string_view rest = line.substr(kStyled.size());
  const std::size_t first = rest.find(';');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = rest.find(';', first + 1);
  if (second == std::string_view::npos) return std::nullopt;

  const auto size = parse_unsigned(text::trim_unicode_space(rest.substr(0, first)), 65535);
  if (!size) return std::nullopt;
  const std::string_view flags = rest.substr(first + 1, second - first - 1);

  StyledLine styled;
  styled.size = static_cast<std::uint16_t>(*size < 30 ? 30 : *size > 500 ? 500 : *size);
  styled.bold = flags.find('b') != std::string_view::npos;
  if (flags.find('c') != std::string_view::npos) {
    styled.align = Align::centre;
  } else if (flags.find('r') != std::string_view::npos) {
    styled.align = Align::right;
  }
  styled.text = rest.substr(second + 1);
  return styled;
}

std::int64_t line_columns(std::string_view line) {
  if (line.starts_with(kBold)) return static_cast<std::int64_t>(text::scalar_count(line.substr(3)));
  if (line.starts_with(kLarge)) {
    const auto chars = static_cast<std::int64_t>(text::scalar_count(line.substr(3)));
    return (chars * 12 + 9) / 10;
  }
  if (line.starts_with(kFit)) return static_cast<std::int64_t>(text::scalar_count(line.substr(3)));
  return static_cast<std::int64_t>(text::scalar_count(line));
}

Ticket read_ticket(std::string_view text) {
  Ticket ticket;
  if (const auto columns = parse_layout_header(text)) {
    ticket.designed = true;
    ticket.columns = *columns;
  }
  const auto lines = split_lines(text);
  ticket.lines.reserve(lines.size());
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string_view line = lines[index];
    TicketLine out{LineKind::plain, line, line, std::nullopt};
    if (line.starts_with(kHeader)) {
      out.kind = LineKind::header;
    } else if (line.starts_with(kQr)) {
      out.kind = LineKind::qr;
      out.body = line.substr(kQr.size());
    } else if (ticket.designed) {
      out.kind = LineKind::styled;
      out.styled = parse_styled_line(line);
      if (out.styled) out.body = out.styled->text;
    } else if (line.starts_with(kBold)) {
      out.kind = LineKind::bold;
      out.body = line.substr(3);
    } else if (line.starts_with(kLarge)) {
      out.kind = LineKind::large;
      out.body = line.substr(3);
    } else if (line.starts_with(kFit)) {
      out.kind = LineKind::fit;
      out.body = line.substr(3);
    } else if (index < 2) {
      out.kind = LineKind::title;
    }
    ticket.lines.push_back(out);
  }
  return ticket;
}

}  // namespace vendaro::print_helper
