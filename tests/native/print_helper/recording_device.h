/*
 * Lets a renderer draw without a printer and keeps what it did. recording_backends hands out a
 * RecordingDevice that writes into a shared Recording. The test holds that Recording too, so it
 * can look at it after the renderer has destroyed the device. The results of start_doc and end_doc
 * are set in it beforehand, to play a printer that refuses or fails.
 */
#pragma once
// A drawing device that records what a renderer does, for assertions.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/drawing_device.h"
#include "print_helper/backends.h"
#include "text/utf8.h"

namespace vendaro::print_helper::test {

// page is the number of pages started so far, so the first page is 1 and 0 would mean text drawn
// before any page. The font is a copy and outlives delete_font.
struct DrawnText {
  int page;
  int x, y;
  std::string text;
  platform::FontRequest font;
};

struct FilledRect {
  int page;
  int left, top, right, bottom;
};

struct Recording {
  platform::DeviceValues values;
  int start_doc_result = 1;
  int end_doc_result = 1;

  std::string document;
  std::vector<std::string> opened;  // printer names asked for
  int pages_started = 0;
  int pages_ended = 0;
  bool doc_ended = false;
  bool device_closed = false;
  std::vector<platform::FontRequest> created;
  // Fonts created and not yet deleted; empty after printing means that none was left behind.
  std::map<platform::FontId, platform::FontRequest> live;
  std::vector<DrawnText> texts;
  std::vector<FilledRect> fills;
};

class RecordingDevice final : public platform::DrawingDevice {
 public:
  explicit RecordingDevice(std::shared_ptr<Recording> r) : r_(std::move(r)) {}
  ~RecordingDevice() override { r_->device_closed = true; }

  platform::DeviceValues values() override { return r_->values; }
  platform::FontId create_font(const platform::FontRequest& request) override {
    r_->created.push_back(request);
    // Numbers start at 1, so the initial selected_ of 0 names no font, and live.at throws if text
    // comes before select_font.
    r_->live[next_] = request;
    return next_++;
  }
  void select_font(platform::FontId font) override { selected_ = font; }
  void delete_font(platform::FontId font) override { r_->live.erase(font); }
  // Every character is one cell wide: the asked width, or 55 % of the height.
  int text_width(std::string_view utf8) override {
    const auto& f = r_->live.at(selected_);
    // Heights arrive as negative numbers: -32 without a width gives 32 * 55 / 100 = 17 per
    // character.
    const int cell = f.width > 0 ? f.width : -f.height * 55 / 100;
    return static_cast<int>(text::scalar_count(utf8)) * cell;
  }
  void text_out(int x, int y, std::string_view utf8) override {
    r_->texts.push_back({r_->pages_started, x, y, std::string(utf8), r_->live.at(selected_)});
  }
  void fill_black(int left, int top, int right, int bottom) override {
    r_->fills.push_back({r_->pages_started, left, top, right, bottom});
  }
  int start_doc(std::string_view name) override {
    r_->document = std::string(name);
    return r_->start_doc_result;
  }
  void start_page() override { ++r_->pages_started; }
  void end_page() override { ++r_->pages_ended; }
  int end_doc() override {
    r_->doc_ended = true;
    return r_->end_doc_result;
  }

 private:
  std::shared_ptr<Recording> r_;
  platform::FontId next_ = 1;
  platform::FontId selected_ = 0;
};

// Backends whose drawing device records into `r`; with `r` empty the
// printer cannot be opened. Raw jobs are not expected here.
inline PrintBackends recording_backends(std::shared_ptr<Recording> r) {
  PrintBackends b;
  b.open_device = [r](const std::string& printer) -> std::unique_ptr<platform::DrawingDevice> {
    if (!r) return nullptr;
    r->opened.push_back(printer);
    return std::make_unique<RecordingDevice>(r);
  };
  b.send_raw = [](const std::string&, const std::string&, std::string_view) {
    return platform::RawJobResult{platform::RawJobResult::Stage::open_failed, 0};
  };
  return b;
}

// The returned Recording can still be changed, for example to make start_doc fail, before it is
// handed to recording_backends.
inline std::shared_ptr<Recording> device_at(int dpi_x, int dpi_y, int horzres, int vertres) {
  auto r = std::make_shared<Recording>();
  r->values = {dpi_x, dpi_y, horzres, vertres};
  return r;
}

}  // namespace vendaro::print_helper::test
