#pragma once
// Pieces shared by the roll and page renderers: 32-bit layout arithmetic,
// fonts that are always deleted, the text a line draws, the job's failure
// sentences and QR squares.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/drawing_device.h"
#include "print_helper/qr_symbol.h"
#include "text/utf8.h"

namespace vendaro::print_helper::layout {

// Signed 32-bit arithmetic that wraps instead of overflowing; division
// truncates toward zero. Values from a printer driver cannot make it fault.
using i32 = std::int32_t;
inline i32 wrap(std::int64_t v) { return static_cast<i32>(static_cast<std::uint32_t>(v)); }
inline i32 add(i32 a, i32 b) { return wrap(std::int64_t{a} + b); }
inline i32 sub(i32 a, i32 b) { return wrap(std::int64_t{a} - b); }
inline i32 mul(i32 a, i32 b) { return wrap(std::int64_t{a} * b); }
inline i32 div(i32 a, i32 b) { return wrap(std::int64_t{a} / b); }
inline i32 max(i32 a, i32 b) { return a > b ? a : b; }
inline i32 min(i32 a, i32 b) { return a < b ? a : b; }

// A device value below 73 dots per inch is taken as 72.
inline i32 dpi(int value) { return value < 73 ? 72 : value; }

// Deletes its font when it goes out of scope, on every path.
class OwnedFont {
 public:
  OwnedFont(platform::DrawingDevice& device, const platform::FontRequest& request)
      : device_(device), id_(device.create_font(request)) {}
  ~OwnedFont() { device_.delete_font(id_); }
  OwnedFont(const OwnedFont&) = delete;
  OwnedFont& operator=(const OwnedFont&) = delete;
  platform::FontId id() const { return id_; }

 private:
  platform::DrawingDevice& device_;
  platform::FontId id_;
};

// What a driver is given to draw of a line (valid UTF-8): a font has no
// picture for control characters but a tall box, so they are left out; a tab
// becomes one space, as drivers set no tab stops.
inline std::string drawable_text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t c = 0;
    std::size_t length = text::decode_utf8(utf8, pos, c);
    if (length == 0) length = 1, c = 0xFFFD;
    if (c == '\t')
      out += ' ';
    else if (c >= 0x20 && (c < 0x7F || c > 0x9F))
      out.append(utf8.substr(pos, length));
    pos += length;
  }
  return out;
}

inline std::string not_found_sentence(const std::string& printer) {
  return "Printer \"" + printer + "\" was not found on this PC. Check the bill printer settings.";
}
inline std::string refused_sentence(const std::string& printer) {
  return "The printer \"" + printer + "\" refused the job.";
}
inline std::string unfinished_sentence(const std::string& printer) {
  return "The printer \"" + printer + "\" did not finish the job.";
}

// Fills the dark modules, each m units square, from (x0, top).
inline void draw_qr(platform::DrawingDevice& device, const QrSymbol& symbol, i32 x0, i32 top, i32 m) {
  for (int r = 0; r < symbol.size; ++r) {
    for (int c = 0; c < symbol.size; ++c) {
      if (!symbol.dark(r, c)) continue;
      device.fill_black(add(x0, mul(c, m)), add(top, mul(r, m)), add(x0, mul(c + 1, m)),
                        add(top, mul(r + 1, m)));
    }
  }
}

}  // namespace vendaro::print_helper::layout
