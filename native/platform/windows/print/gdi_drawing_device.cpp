// The drawing device on Windows: the printer's own driver through GDI.
#include <windows.h>

#include <map>

#include "platform/drawing_device.h"
#include "platform/windows/wide_text.h"

namespace vendaro::platform {
namespace {

// Owns the device context and the fonts made for it. Text is measured and drawn with the font
// selected last.
class GdiDrawingDevice final : public DrawingDevice {
 public:
  explicit GdiDrawingDevice(HDC dc) : dc_(dc) {}

  ~GdiDrawingDevice() override {
    // Order matters: a font cannot be deleted while it is selected, so the device's own font goes
    // back first, then the fonts are deleted, then the device context.
    if (original_font_ != nullptr) SelectObject(dc_, original_font_);
    for (auto& [id, font] : fonts_) DeleteObject(font);
    DeleteDC(dc_);
  }

  DeviceValues values() override {
    // Pixels per inch across and down, then the width and height of the printable area in pixels.
    return {GetDeviceCaps(dc_, LOGPIXELSX), GetDeviceCaps(dc_, LOGPIXELSY), GetDeviceCaps(dc_, HORZRES),
            GetDeviceCaps(dc_, VERTRES)};
  }

  FontId create_font(const FontRequest& request) override {
    HFONT font = CreateFontW(request.height, request.width, 0, 0, request.weight, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, 0, 0, 0, FF_MODERN | FIXED_PITCH, L"Consolas");
    const FontId id = next_++;
    fonts_[id] = font;
    return id;
  }

  void select_font(FontId id) override {
    auto it = fonts_.find(id);
    if (it == fonts_.end()) return;
    HGDIOBJ previous = SelectObject(dc_, it->second);
    // Only the first selection returns the device's own font. Later ones return a font from
    // fonts_, which must not be kept as the one to restore.
    if (original_font_ == nullptr) original_font_ = previous;
    selected_ = id;
  }

  void delete_font(FontId id) override {
    auto it = fonts_.find(id);
    if (it == fonts_.end()) return;
    // A font still selected into the device cannot be deleted.
    if (id == selected_ && original_font_ != nullptr) {
      SelectObject(dc_, original_font_);
      selected_ = 0;
    }
    DeleteObject(it->second);
    fonts_.erase(it);
  }

  int text_width(std::string_view utf8) override {
    // Measured as UTF-16, since GDI counts in those units and not in UTF-8 bytes.
    const std::wstring text = windows::wide(utf8);
    SIZE size{};
    GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
  }

  void text_out(int x, int y, std::string_view utf8) override {
    const std::wstring text = windows::wide(utf8);
    TextOutW(dc_, x, y, text.c_str(), static_cast<int>(text.size()));
  }

  void fill_black(int left, int top, int right, int bottom) override {
    // FillRect leaves out the right and bottom edges: left 0 and right 10 blacken columns 0 to 9.
    RECT rect{left, top, right, bottom};
    FillRect(dc_, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }

  int start_doc(std::string_view document_name) override {
    // Kept in a member so that the text info points to outlives this call.
    document_ = windows::wide(document_name);
    DOCINFOW info{};
    info.cbSize = sizeof(DOCINFOW);
    info.lpszDocName = document_.c_str();
    // Above zero it is the job's number; zero or less means the job did not start.
    return StartDocW(dc_, &info);
  }

  void start_page() override { StartPage(dc_); }
  void end_page() override { EndPage(dc_); }
  int end_doc() override { return EndDoc(dc_); }

 private:
  HDC dc_;
  HGDIOBJ original_font_ = nullptr;
  std::map<FontId, HFONT> fonts_;
  FontId next_ = 1;
  // Zero means that no font of fonts_ is selected; ids start at 1, so it never names one.
  FontId selected_ = 0;
  std::wstring document_;
};

}  // namespace

std::unique_ptr<DrawingDevice> open_printer_device(const std::string& printer) {
  const std::wstring name = windows::wide(printer);
  HDC dc = CreateDCW(L"WINSPOOL", name.c_str(), nullptr, nullptr);
  if (dc == nullptr) return nullptr;
  return std::make_unique<GdiDrawingDevice>(dc);
}

}  // namespace vendaro::platform
