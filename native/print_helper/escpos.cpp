#include "print_helper/escpos.h"

#include "platform/printers.h"
#include "print_helper/markup.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vendaro::print_helper {
namespace {

using namespace std::string_view_literals;

constexpr auto kInit = "\x1B\x40"sv;
constexpr auto kStyledTail = "\x0A\x1D\x21\x00\x1B\x4D\x00\x1B\x45\x00\x1B\x61\x00"sv;
constexpr auto kEnd = "\x0A\x0A\x0A\x0A\x1D\x56\x42\x00"sv;
// The store command's 16-bit length holds the data plus 3 bytes.
constexpr std::size_t kMaxQrData = 65532;

void append(std::string& out, std::initializer_list<unsigned char> bytes) {
  for (unsigned char b : bytes) out.push_back(static_cast<char>(b));
}

void styled_line(std::string& out, const TicketLine& line) {
  if (!line.styled) {
    append(out, {0x1B, 0x61, 0x00, 0x1B, 0x45, 0x00});
    out += line.line;
    out += kStyledTail;
    return;
  }
  const StyledLine& s = *line.styled;
  const unsigned char align = s.align == Align::centre ? 1 : s.align == Align::right ? 2 : 0;
  append(out, {0x1B, 0x61, align, 0x1B, 0x45, static_cast<unsigned char>(s.bold ? 1 : 0)});
  if (s.size <= 89) {
    append(out, {0x1B, 0x4D, 0x01});
  } else if (s.size <= 139) {
    // normal size: no command
  } else if (s.size <= 239) {
    append(out, {0x1D, 0x21, 0x11});
  } else if (s.size <= 339) {
    append(out, {0x1D, 0x21, 0x22});
  } else {
    append(out, {0x1D, 0x21, 0x33});
  }
  out += s.text;
  out += kStyledTail;
}

}  // namespace

std::string escpos_qr_block(std::string_view data) {
  std::string out;
  append(out, {0x1B, 0x61, 0x01});
  append(out, {0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00});
  append(out, {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x06});
  append(out, {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, 0x31});
  const std::size_t length = data.size() + 3;
  append(out, {0x1D, 0x28, 0x6B, static_cast<unsigned char>(length & 0xFF),
               static_cast<unsigned char>((length >> 8) & 0xFF), 0x31, 0x50, 0x30});
  out += data;
  append(out, {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30});
  append(out, {0x0A, 0x1B, 0x61, 0x00});
  return out;
}

std::string build_escpos(std::string_view text) {
  const Ticket ticket = read_ticket(text);
  std::string out(kInit);
  for (const TicketLine& line : ticket.lines) {
    switch (line.kind) {
      case LineKind::header:
        break;
      case LineKind::qr:
        // Longer data cannot be stored by the printer's QR command at all.
        if (line.body.size() <= kMaxQrData) out += escpos_qr_block(line.body);
        break;
      case LineKind::styled:
        styled_line(out, line);
        break;
      case LineKind::bold:
      case LineKind::large:
        append(out, {0x1B, 0x45, 0x01});
        out += line.body;
        append(out, {0x0A, 0x1B, 0x45, 0x00});
        break;
      case LineKind::fit: {
        const std::string_view trimmed = text::trim_unicode_space(line.body);
        const std::size_t count = trimmed.empty() ? 1 : text::scalar_count(trimmed);
        append(out, {0x1B, 0x61, 0x01, 0x1B, 0x45, 0x01, 0x1D, 0x21,
                     static_cast<unsigned char>(count <= 16 ? 0x11 : 0x00)});
        out += trimmed;
        append(out, {0x0A, 0x1D, 0x21, 0x00, 0x1B, 0x45, 0x00, 0x1B, 0x61, 0x00});
        break;
      }
      case LineKind::title:
        append(out, {0x1B, 0x45, 0x01, 0x1D, 0x21, 0x11});
        out += line.line;
        append(out, {0x0A, 0x1B, 0x45, 0x00, 0x1D, 0x21, 0x00});
        break;
      case LineKind::plain:
        out += line.line;
        out.push_back('\x0A');
        break;
    }
  }
  out += kEnd;
  return out;
}

std::optional<std::string> print_escpos(const PrintBackends& backends, const std::string& printer,
                                        const std::string& document, std::string_view text) {
  const std::string stream = build_escpos(text);
  return raw_job_sentence(printer, backends.send_raw(printer, document, stream));
}

std::optional<std::string> raw_job_sentence(const std::string& printer,
                                            const platform::RawJobResult& result) {
  const std::string quoted = "\"" + printer + "\"";
  const std::string error =
      std::string(platform::kPrintErrorSystem) + " error " + std::to_string(result.error);
  using Stage = platform::RawJobResult::Stage;
  switch (result.stage) {
    case Stage::done:
      return std::nullopt;
    case Stage::open_denied:
      return "No permission to print to " + quoted + ".";
    case Stage::open_not_found:
      return "Printer " + quoted + " was not found on this PC. Check the name in Kitchen setup.";
    case Stage::open_failed:
      return "Cannot open printer " + quoted + " (" + error + ").";
    case Stage::start_refused:
      return "The printer " + quoted + " refused the job (" + error + ").";
    case Stage::send_failed:
      return "Could not send the ticket to " + quoted + " (" + error + ").";
  }
  return std::nullopt;
}

}  // namespace vendaro::print_helper
