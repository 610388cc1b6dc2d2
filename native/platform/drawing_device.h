#pragma once
// A printer's drawing surface as the ticket renderers use it: device
// values, fixed-pitch fonts, text and black rectangles, and the job's
// document and pages. Coordinates are device units, y growing downwards.
#include <memory>
#include <string>
#include <string_view>

namespace vendaro::platform {

struct DeviceValues {
  int logpixels_x = 0;
  int logpixels_y = 0;
  int horzres = 0;  // printable width
  int vertres = 0;  // printable height of one page
};

// A fixed-pitch font. `height` below 0 asks for a character height of
// -height units; `width` is the cell of every character, 0 the proportions
// of Consolas (0.55 em per character) whatever face stands in for it.
struct FontRequest {
  int height = 0;
  int width = 0;
  int weight = 400;  // 400 normal, 700 bold
  bool operator==(const FontRequest&) const = default;
};

using FontId = int;

class DrawingDevice {
 public:
  virtual ~DrawingDevice() = default;
  virtual DeviceValues values() = 0;
  virtual FontId create_font(const FontRequest& request) = 0;
  virtual void select_font(FontId font) = 0;
  virtual void delete_font(FontId font) = 0;
  // Width of the text in the selected font.
  virtual int text_width(std::string_view utf8) = 0;
  // Draws the text with its cell's top-left corner at (x, y).
  virtual void text_out(int x, int y, std::string_view utf8) = 0;
  // Fills [left, right) x [top, bottom) in black.
  virtual void fill_black(int left, int top, int right, int bottom) = 0;
  // Below 1 when the printer refused the job.
  virtual int start_doc(std::string_view document_name) = 0;
  virtual void start_page() = 0;
  virtual void end_page() = 0;
  // Below 1 when the job could not be finished.
  virtual int end_doc() = 0;
};

// Nothing when the printer cannot be opened for drawing.
std::unique_ptr<DrawingDevice> open_printer_device(const std::string& printer);

}  // namespace vendaro::platform
