/*
 * Draws one ticket on a receipt roll, with character cells sized so that the ticket's columns fill
 * the printable width. print_roll reads the ticket, settles the column count, opens the device and
 * derives RollMetrics from both; a RollJob then draws the lines in order. The job's y_ starts at 0
 * and grows by each line's advance, and a line that no longer fits starts a new page. There are no
 * margins: x runs from 0 to the printable width.
 */
#include "print_helper/roll_renderer.h"

#include "print_helper/device_job.h"
#include "print_helper/qr_symbol.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vendaro::print_helper {

using namespace layout;

// A cell is 0.55 of its height wide, and the dpi ratio corrects for dots that are not square. A
// cell of 11 gives height 20 at equal resolutions and 40 when dpi_y is twice dpi_x.
i32 RollMetrics::height(i32 c) const { return max(1, div(mul(div(mul(c, 100), 55), dpi_y), dpi_x)); }
// Line pitch of 1.15 times the height: 20 advances by 23.
i32 RollMetrics::advance(i32 c) const { return div(mul(height(c), 115), 100); }

i32 roll_columns(const Ticket& ticket) {
  if (ticket.designed) {
    // The cut to 32 bits can turn a large count into 0, which must not reach the division in
    // roll_metrics.
    const i32 n = static_cast<i32>(static_cast<std::uint32_t>(ticket.columns));
    return n == 0 ? 1 : n;
  }
  // Stays -1 when no line is measured, which gives 32 columns; measured but narrow tickets give
  // 24.
  std::int64_t widest = -1;
  for (const TicketLine& line : ticket.lines) {
    // Fit and QR lines are scaled to the paper by themselves, so their length must not shrink the
    // other lines.
    if (line.kind == LineKind::fit || line.kind == LineKind::qr) continue;
    widest = std::max(widest, line_columns(line.line));
  }
  if (widest < 0) return 32;
  return widest < 24 ? 24 : wrap(widest);
}

// Steps build on earlier fields: height() and advance() read the dpi values, and the caps and
// large sizes come from the cell. A width of 640 with 32 columns gives cell 20, large cell 24,
// title cap 30 and fit cap 40.
RollMetrics roll_metrics(const platform::DeviceValues& values, i32 columns) {
  RollMetrics m{};
  m.dpi_x = dpi(values.logpixels_x);
  m.dpi_y = dpi(values.logpixels_y);
  m.width = max(values.horzres, m.dpi_x);
  m.page_height = max(values.vertres, mul(4, m.dpi_y));
  m.columns = columns;
  // More columns than dots would give a cell of 0, so 1 is the least.
  m.cell = max(1, div(m.width, columns));
  m.regular_height = m.height(m.cell);
  m.regular_advance = m.advance(m.cell);
  m.large_cell = max(m.cell, div(mul(m.cell, 12), 10));
  m.large_height = m.height(m.large_cell);
  m.large_advance = m.advance(m.large_cell);
  m.title_cap = div(mul(m.cell, 3), 2);
  m.fit_cap = mul(m.cell, 2);
  // 1.6 inches or 55 percent of the width, whichever is less: at 200 dpi, a width of 400 gives 220
  // and a width of 800 gives 320.
  m.qr_size = min(div(mul(m.dpi_x, 16), 10), div(mul(m.width, 55), 100));
  // Half a regular line's advance: a height of 40 gives 23.
  m.qr_gap = div(mul(m.regular_height, 115), 200);
  return m;
}

namespace {

class RollJob {
 public:
  RollJob(platform::DrawingDevice& device, const RollMetrics& m)
      : device_(device),
        m_(m),
        regular_(device, {-m.regular_height, m.cell, 400}),
        bold_(device, {-m.regular_height, m.cell, 700}),
        large_(device, {-m.large_height, m.large_cell, 700}) {
    device_.select_font(regular_.id());
  }

  void line(const TicketLine& line) {
    switch (line.kind) {
      case LineKind::header:
        break;
      case LineKind::styled:
        if (line.styled) {
          const StyledLine& s = *line.styled;
          // With a cell of 20, size 150 gives a cell of 30.
          const i32 c = max(1, div(mul(s.size, m_.cell), 100));
          own_font_line(s.text, c, s.bold ? 700 : 400, s.align);
        } else {
          own_font_line(line.line, m_.cell, 400, Align::left);
        }
        break;
      case LineKind::bold:
        simple_line(bold_, line.body, m_.regular_advance);
        break;
      case LineKind::large:
        simple_line(large_, line.body, m_.large_advance);
        break;
      case LineKind::plain:
        simple_line(regular_, line.line, m_.regular_advance);
        break;
      case LineKind::title:
      case LineKind::fit: {
        const std::string_view trimmed =
            text::trim_unicode_space(line.kind == LineKind::title ? line.line : line.body);
        const i32 k = wrap(static_cast<std::int64_t>(text::scalar_count(trimmed)));
        const i32 cap = line.kind == LineKind::title ? m_.title_cap : m_.fit_cap;
        // Shares the width among the characters, up to the cap. At width 640 and cell 20, a title
        // of 16 characters would get 40 and is held at 30, while one of 40 characters shrinks to
        // 16, below the regular cell.
        const i32 c = max(1, min(div(m_.width, max(1, k)), cap));
        own_font_line(trimmed, c, 700, Align::centre);
        break;
      }
      case LineKind::qr:
        qr(line.body);
        break;
    }
  }

 private:
  void room_for(i32 a) {
    // The check runs once, so a line taller than the page is still drawn, at the top of a new one.
    if (add(y_, a) > m_.page_height) {
      device_.end_page();
      device_.start_page();
      y_ = 0;
    }
  }

  void simple_line(const OwnedFont& font, std::string_view text, i32 a) {
    room_for(a);
    device_.select_font(font.id());
    device_.text_out(0, y_, drawable_text(text));
    y_ = add(y_, a);
  }

  void own_font_line(std::string_view text, i32 c, int weight, Align align) {
    OwnedFont font(device_, {-m_.height(c), c, weight});
    const i32 a = m_.advance(c);
    room_for(a);
    device_.select_font(font.id());
    const std::string shown = drawable_text(text);
    const i32 tw = device_.text_width(shown);
    i32 x = 0;
    if (align == Align::right) x = max(sub(m_.width, tw), 0);
    if (align == Align::centre) x = div(max(sub(m_.width, tw), 0), 2);
    device_.text_out(x, y_, shown);
    // Selects a font that lives as long as the job before the local one is destroyed.
    device_.select_font(regular_.id());
    y_ = add(y_, a);
  }

  void qr(std::string_view data) {
    const auto symbol = encode_qr(data);
    if (!symbol) return;
    const i32 mod = max(1, div(m_.qr_size, symbol->size));
    const i32 s = mul(symbol->size, mod);
    // Both gaps count, so the symbol and its surrounding space stay on one page if they fit there
    // at all.
    if (add(add(y_, mul(2, m_.qr_gap)), s) > m_.page_height) {
      device_.end_page();
      device_.start_page();
      y_ = 0;
    }
    y_ = add(y_, m_.qr_gap);
    draw_qr(device_, *symbol, div(max(sub(m_.width, s), 0), 2), y_, mod);
    y_ = add(y_, add(s, m_.qr_gap));
  }

  platform::DrawingDevice& device_;
  const RollMetrics& m_;
  OwnedFont regular_, bold_, large_;
  // Top of the next line in dots, from the top of the current page.
  i32 y_ = 0;
};

}  // namespace

std::optional<std::string> print_roll(const PrintBackends& backends, const std::string& printer,
                                      const std::string& document, std::string_view text) {
  const Ticket ticket = read_ticket(text);
  const i32 columns = roll_columns(ticket);
  const std::unique_ptr<platform::DrawingDevice> device = backends.open_device(printer);
  if (!device) return not_found_sentence(printer);
  const RollMetrics metrics = roll_metrics(device->values(), columns);
  // Device and metrics are declared first, so they outlive the job and its fonts.
  RollJob job(*device, metrics);
  if (device->start_doc(document) < 1) return refused_sentence(printer);
  device->start_page();
  for (const TicketLine& line : ticket.lines) job.line(line);
  device->end_page();
  if (device->end_doc() < 1) return unfinished_sentence(printer);
  return std::nullopt;
}

}  // namespace vendaro::print_helper
