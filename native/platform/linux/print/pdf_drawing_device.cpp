// The drawing device on Linux: tickets are drawn with cairo and pango into
// a PDF at the queue's resolution and paper size, and the PDF is sent to
// the queue as one job.
#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "cups_media.h"
#include "platform/drawing_device.h"

namespace vendaro::platform {
namespace {

// Fixed-pitch face: Consolas where installed, the system's monospace else.
constexpr const char* kFaceFamilies = "Consolas,monospace";
// Consolas advances 0.55 em per character, and the renderers' column
// arithmetic counts on it. Another face (DejaVu Sans Mono: 0.60 em) is
// stretched to that advance, so a full line ends where right-aligned text does.
constexpr double kConsolasAdvanceEm = 0.55;

cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct Font {
  PangoFontDescription* description = nullptr;
  double x_scale = 1.0;  // stretches the face's own advance to the asked cell width
};

class PdfDrawingDevice final : public DrawingDevice {
 public:
  PdfDrawingDevice(std::string printer, const cups::QueuePaper& paper)
      : printer_(std::move(printer)), paper_(paper) {
    values_.logpixels_x = paper.dpi_x;
    values_.logpixels_y = paper.dpi_y;
    values_.horzres = cups::to_dots(paper.width - paper.left - paper.right, paper.dpi_x);
    values_.vertres = cups::to_dots(paper.length - paper.top - paper.bottom, paper.dpi_y);

    // Hundredths of a millimetre to PDF points.
    const double width_pt = paper.width * 72.0 / 2540.0;
    const double length_pt = paper.length * 72.0 / 2540.0;
    surface_ = cairo_pdf_surface_create_for_stream(append_to_string, &pdf_, width_pt, length_pt);
    cr_ = cairo_create(surface_);
    // Device units from the printable area's corner, as a printer driver draws.
    cairo_translate(cr_, paper.left * 72.0 / 2540.0, paper.top * 72.0 / 2540.0);
    cairo_scale(cr_, 72.0 / paper.dpi_x, 72.0 / paper.dpi_y);

    layout_ = pango_cairo_create_layout(cr_);
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted metrics keep text widths proportional to the font size.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    PangoContext* context = pango_layout_get_context(layout_);
    pango_cairo_context_set_font_options(context, options);
    // Glyphs rounded to whole PDF points would drift off the character grid.
    pango_context_set_round_glyph_positions(context, FALSE);
    cairo_font_options_destroy(options);
    pango_layout_set_single_paragraph_mode(layout_, TRUE);
    select_font(create_font({-(12 * paper.dpi_y / 72), 0, 400}));
  }

  ~PdfDrawingDevice() override {
    if (job_ != 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, printer_.c_str(), job_, 0);
    for (auto& [id, font] : fonts_) pango_font_description_free(font.description);
    g_object_unref(layout_);
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }

  DeviceValues values() override { return values_; }

  FontId create_font(const FontRequest& request) override {
    Font font;
    font.description = pango_font_description_from_string(kFaceFamilies);
    pango_font_description_set_weight(font.description,
                                      request.weight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // A negative height is the character height; a positive one the whole
    // cell, of which the character takes about 85 %.
    double em = request.height < 0   ? -request.height
                : request.height > 0 ? request.height * 0.85
                                     : 12.0 * paper_.dpi_y / 72.0;
    if (em < 1) em = 1;
    pango_font_description_set_absolute_size(font.description, em * PANGO_SCALE);
    // Device units may differ across and down the page.
    const double across = static_cast<double>(paper_.dpi_x) / paper_.dpi_y;
    font.x_scale = across;
    // Every character takes the asked cell, or Consolas' own advance in
    // whole device units, as a printer driver places its glyphs.
    const double cell =
        request.width > 0 ? request.width : std::max(1.0, std::round(kConsolasAdvanceEm * em * across));
    const double natural = natural_width(font.description, "0");
    if (natural > 0) font.x_scale = cell / natural;
    const FontId id = next_font_++;
    fonts_[id] = font;
    return id;
  }

  void select_font(FontId id) override {
    if (fonts_.count(id) != 0) selected_ = id;
  }

  void delete_font(FontId id) override {
    auto it = fonts_.find(id);
    if (it == fonts_.end() || id == selected_) return;
    pango_font_description_free(it->second.description);
    fonts_.erase(it);
  }

  int text_width(std::string_view utf8) override {
    const Font& font = fonts_.at(selected_);
    return static_cast<int>(std::lround(natural_width(font.description, utf8) * font.x_scale));
  }

  void text_out(int x, int y, std::string_view utf8) override {
    const Font& font = fonts_.at(selected_);
    set_layout(font.description, utf8);
    cairo_save(cr_);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_translate(cr_, x, y);
    cairo_scale(cr_, font.x_scale, 1.0);
    cairo_move_to(cr_, 0, 0);
    // The layout keeps the page's own transformation: updated to the
    // stretched one, pango would undo the stretch to keep glyphs undistorted.
    pango_cairo_show_layout(cr_, layout_);
    cairo_restore(cr_);
  }

  void fill_black(int left, int top, int right, int bottom) override {
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_rectangle(cr_, left, top, right - left, bottom - top);
    cairo_fill(cr_);
  }

  int start_doc(std::string_view document_name) override {
    document_ = std::string(document_name);
    // The pages are made for the queue's default paper; naming it keeps the
    // filters from scaling them onto another size.
    cups_option_t* options = nullptr;
    int option_count = 0;
    if (!paper_.media.empty())
      option_count = cupsAddOption("media", paper_.media.c_str(), option_count, &options);
    job_ = cupsCreateJob(CUPS_HTTP_DEFAULT, printer_.c_str(), document_.c_str(), option_count,
                         options);
    cupsFreeOptions(option_count, options);
    return job_;
  }

  void start_page() override {}

  void end_page() override { cairo_show_page(cr_); }

  int end_doc() override {
    if (job_ == 0) return 0;
    cairo_surface_finish(surface_);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return 0;
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer_.c_str(), job_, document_.c_str(),
                          CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
      return 0;
    const bool written =
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf_.data(), pdf_.size()) == HTTP_STATUS_CONTINUE;
    const bool finished =
        cupsFinishDocument(CUPS_HTTP_DEFAULT, printer_.c_str()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (!written || !finished) return 0;
    job_ = 0;  // handed over: nothing to cancel
    return 1;
  }

 private:
  void set_layout(const PangoFontDescription* description, std::string_view utf8) {
    pango_layout_set_font_description(layout_, description);
    pango_layout_set_text(layout_, utf8.data(), static_cast<int>(utf8.size()));
  }

  double natural_width(const PangoFontDescription* description, std::string_view utf8) {
    set_layout(description, utf8);
    PangoRectangle logical{};
    pango_layout_get_extents(layout_, nullptr, &logical);
    return static_cast<double>(logical.width) / PANGO_SCALE;
  }

  std::string printer_;
  cups::QueuePaper paper_;
  DeviceValues values_;
  std::string pdf_;
  std::string document_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  PangoLayout* layout_ = nullptr;
  std::map<FontId, Font> fonts_;
  FontId next_font_ = 1;
  FontId selected_ = 0;
  int job_ = 0;
};

}  // namespace

std::unique_ptr<DrawingDevice> open_printer_device(const std::string& printer) {
  auto paper = cups::queue_paper(printer);
  if (!paper) return nullptr;
  if (!paper->have_media) {
    // A queue that names no paper is drawn on A4 without margins.
    paper->width = 21000;
    paper->length = 29700;
    paper->left = paper->right = paper->top = paper->bottom = 0;
    paper->media = "iso_a4_210x297mm";
  }
  return std::make_unique<PdfDrawingDevice>(printer, *paper);
}

}  // namespace vendaro::platform
