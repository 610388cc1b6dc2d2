/*
 * Draws one ticket as a narrow column on the pages of an ordinary printer. print_page opens the
 * device, parses the text, turns the device's resolution and page height into PageMetrics and
 * feeds the lines in order to a PageJob. The job carries the vertical position y_ from line to
 * line: a drawing step first makes room, on a new page if needed, then draws and moves y_ down by
 * the space used. print_page opens the first page and closes the last; PageJob only makes the
 * breaks between them.
 */
#include "print_helper/page_renderer.h"

#include "print_helper/device_job.h"
#include "print_helper/qr_symbol.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vendaro::print_helper {

using namespace layout;

// A point is 1/72 inch, so 12 points at 600 dpi give 7200 / -72 = -100.
i32 PageMetrics::font_height(i32 pt) const { return div(mul(pt, dpi_y), -72); }
// Line pitch of 1.4 times the point size: 12 points at 600 dpi advance by 140 dots.
i32 PageMetrics::advance(i32 pt) const { return div(mul(mul(pt, dpi_y), 14), 720); }

PageMetrics page_metrics(const platform::DeviceValues& values, const Ticket& ticket) {
  PageMetrics m{};
  m.dpi_x = dpi(values.logpixels_x);
  m.dpi_y = dpi(values.logpixels_y);
  m.left = div(m.dpi_x, 2);
  m.top = div(m.dpi_y, 2);
  m.bottom = sub(max(values.vertres, mul(4, m.dpi_y)), div(m.dpi_y, 2));
  // This is 193.6 points, or 352 * 0.55: k characters at 352 / k points fill the column when each
  // is 0.55 of its point size wide.
  m.column = div(mul(m.dpi_x, 19360), 7200);
  m.qr_size = div(mul(m.dpi_x, 14), 10);
  m.qr_gap = div(mul(m.dpi_y, 11), 144);
  if (ticket.designed) {
    // Zero is tested after the cut to 32 bits, because a large 64-bit count can become 0 there. 44
    // columns give a base of 8 points, 32 give 11.
    const i32 n = static_cast<i32>(static_cast<std::uint32_t>(ticket.columns));
    m.base = div(352, n == 0 ? 1 : n);
  } else {
    m.base = 352 / 32;
  }
  return m;
}

namespace {

class PageJob {
 public:
  PageJob(platform::DrawingDevice& device, const PageMetrics& m)
      : device_(device),
        m_(m),
        title_(device, {m.font_height(14), 0, 700}),
        body_(device, {m.font_height(11), 0, 400}),
        body_bold_(device, {m.font_height(11), 0, 700}),
        large_(device, {m.font_height(13), 0, 700}),
        y_(m.top) {
    device_.select_font(body_.id());
  }

  void start() { y_ = m_.top; }

  void line(const TicketLine& line) {
    switch (line.kind) {
      case LineKind::header:
        break;
      case LineKind::styled:
        if (line.styled) {
          const StyledLine& s = *line.styled;
          // With a base of 8, size 150 gives 12 points; size 30 would give about 2 and is raised
          // to 4.
          i32 pt = div(mul(s.size, m_.base), 100);
          if (pt < 5) pt = 4;
          own_font_line(line.styled->text, pt, s.bold ? 700 : 400, s.align);
        } else {
          i32 pt = div(mul(100, m_.base), 100);
          if (pt < 5) pt = 4;
          // A refused line is printed whole, marker included, so it still shows on the ticket.
          own_font_line(line.line, pt, 400, Align::left);
        }
        break;
      case LineKind::title:
        simple_line(title_, line.line, 14);
        break;
      case LineKind::plain:
        simple_line(body_, line.line, 11);
        break;
      case LineKind::bold:
        simple_line(body_bold_, line.body, 11);
        break;
      case LineKind::large:
        simple_line(large_, line.body, 13);
        break;
      case LineKind::fit: {
        const std::string_view trimmed = text::trim_unicode_space(line.body);
        const i32 k = wrap(static_cast<std::int64_t>(text::scalar_count(trimmed)));
        // Up to 16 characters get the 22-point cap, 22 characters get 16 points, and 32 or more
        // stay at 11. An empty text counts as one character, which avoids a division by zero.
        i32 pt = div(352, max(1, k));
        if (pt < 12) pt = 11;
        if (pt > 22) pt = 22;
        own_font_line(trimmed, pt, 700, Align::centre);
        break;
      }
      case LineKind::qr:
        qr(line.body);
        break;
    }
  }

 private:
  void new_page() {
    device_.end_page();
    device_.start_page();
    y_ = m_.top;
  }

  void room_for(i32 a) {
    // A line ending exactly at the bottom still fits. The check is not repeated after the break,
    // so an oversized line cannot cause endless pages.
    if (add(y_, a) > m_.bottom) new_page();
  }

  void simple_line(const OwnedFont& font, std::string_view text, i32 pt) {
    const i32 a = m_.advance(pt);
    room_for(a);
    device_.select_font(font.id());
    device_.text_out(m_.left, y_, drawable_text(text));
    y_ = add(y_, a);
  }

  void own_font_line(std::string_view text, i32 pt, int weight, Align align) {
    OwnedFont font(device_, {m_.font_height(pt), 0, weight});
    const i32 a = m_.advance(pt);
    room_for(a);
    device_.select_font(font.id());
    const std::string shown = drawable_text(text);
    const i32 tw = device_.text_width(shown);
    i32 x = m_.left;
    // Text wider than the column leaves a negative remainder; holding it at 0 starts the text at
    // the left margin.
    if (align == Align::right) x = add(m_.left, max(sub(m_.column, tw), 0));
    if (align == Align::centre) x = add(m_.left, div(max(sub(m_.column, tw), 0), 2));
    device_.text_out(x, y_, shown);
    // The local font ends with this call, so the body font must be selected before that.
    device_.select_font(body_.id());
    y_ = add(y_, a);
  }

  void qr(std::string_view data) {
    const auto symbol = encode_qr(data);
    // Data that cannot be encoded leaves y_ as it was, with no gap on the paper.
    if (!symbol) return;
    // Whole dots per module keep all modules equal: at 600 dpi the target is 840 dots, so a symbol
    // of 21 modules gets 40 per module.
    const i32 mod = max(1, div(m_.qr_size, symbol->size));
    const i32 s = mul(symbol->size, mod);
    if (add(add(y_, mul(2, m_.qr_gap)), s) > m_.bottom) new_page();
    const i32 top = add(y_, m_.qr_gap);
    draw_qr(device_, *symbol, add(m_.left, div(max(sub(m_.column, s), 0), 2)), top, mod);
    y_ = add(add(top, s), m_.qr_gap);
  }

  platform::DrawingDevice& device_;
  // Held by reference, so the metrics must outlive the job.
  const PageMetrics& m_;
  OwnedFont title_, body_, body_bold_, large_;
  i32 y_;
};

}  // namespace

std::optional<std::string> print_page(const PrintBackends& backends, const std::string& printer,
                                      const std::string& document, std::string_view text) {
  const std::unique_ptr<platform::DrawingDevice> device = backends.open_device(printer);
  if (!device) return not_found_sentence(printer);
  const Ticket ticket = read_ticket(text);
  const PageMetrics metrics = page_metrics(device->values(), ticket);
  PageJob job(*device, metrics);
  if (device->start_doc(document) < 1) return refused_sentence(printer);
  device->start_page();
  job.start();
  for (const TicketLine& line : ticket.lines) job.line(line);
  device->end_page();
  if (device->end_doc() < 1) return unfinished_sentence(printer);
  return std::nullopt;
}

}  // namespace vendaro::print_helper
