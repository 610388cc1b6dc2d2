// Printers of this PC from CUPS; the port of a queue is its device URI.
#include <cups/cups.h>

#include <map>

#include "cups_media.h"
#include "platform/printers.h"

namespace vendaro::platform {
namespace {

// Fetches the queue list on first use and keeps it for the life of the object, so queues added
// later do not show up. Paper is asked for per queue instead, outside that list.
class CupsPrinterSource final : public PrinterSource {
 public:
  ~CupsPrinterSource() override {
    if (dests_ != nullptr) cupsFreeDests(count_, dests_);
  }

  std::string default_printer_name() override {
    load();
    for (int i = 0; i < count_; ++i) {
      const cups_dest_t& d = dests_[i];
      // A default that is an instance does not count, and the result is then empty.
      if (d.is_default && d.instance == nullptr && d.name != nullptr) return d.name;
    }
    return "";
  }

  std::vector<PrinterEntry> enumerate_printers() override {
    load();
    std::vector<PrinterEntry> printers;
    for (int i = 0; i < count_; ++i) {
      const cups_dest_t& d = dests_[i];
      // Instances are saved option sets of a queue, not printers.
      if (d.instance != nullptr || d.name == nullptr) continue;
      const char* uri = cupsGetOption("device-uri", d.num_options, d.options);
      printers.push_back({d.name, uri != nullptr ? uri : ""});
    }
    return printers;
  }

  std::optional<PaperDeviceValues> paper_device_values(const std::string& printer) override {
    const auto paper = cups::queue_paper(printer);
    if (!paper || !paper->have_media) return std::nullopt;
    PaperDeviceValues values;
    values.logpixels_x = paper->dpi_x;
    values.logpixels_y = paper->dpi_y;
    // A4 is 21000 wide, which at 300 dpi gives 2480 dots; with margins of 500 on both sides,
    // horzres is 2362.
    values.physical_width = cups::to_dots(paper->width, paper->dpi_x);
    values.horzres = cups::to_dots(paper->width - paper->left - paper->right, paper->dpi_x);
    // Kept so that default_form_name can answer for this queue without another request.
    form_names_[printer] = paper->name;
    return values;
  }

  std::string default_form_name(const std::string& printer) override {
    if (auto it = form_names_.find(printer); it != form_names_.end()) return it->second;
    const auto paper = cups::queue_paper(printer);
    return paper ? paper->name : "";
  }

 private:
  void load() {
    if (loaded_) return;
    // Set before the fetch, so a failed one is not repeated and the list stays empty.
    loaded_ = true;
    count_ = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_);
    // A negative count would otherwise reach cupsFreeDests.
    if (count_ < 0) count_ = 0;
  }

  bool loaded_ = false;
  int count_ = 0;
  // Owned here and freed in the destructor together with count_.
  cups_dest_t* dests_ = nullptr;
  std::map<std::string, std::string> form_names_;
};

}  // namespace

std::unique_ptr<PrinterSource> make_system_printer_source() {
  return std::make_unique<CupsPrinterSource>();
}

}  // namespace vendaro::platform
