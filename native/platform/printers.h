#pragma once
// The PC's printers as the print helper sees them: the list, the default
// printer and the values needed to measure a printer's paper.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vendaro::platform {

// One printer as the system reports it. `port` is the port name exactly as
// reported (on Linux the queue's device URI).
struct PrinterEntry {
  std::string name;
  std::string port;
};

// Device values of a printer's default settings, in device units.
struct PaperDeviceValues {
  int logpixels_x = 0;
  int logpixels_y = 0;
  int horzres = 0;         // printable width
  int physical_width = 0;  // whole paper width
};

class PrinterSource {
 public:
  virtual ~PrinterSource() = default;
  // Empty when there is no default printer.
  virtual std::string default_printer_name() = 0;
  // Every printer in the system's order, unfiltered; empty on failure.
  virtual std::vector<PrinterEntry> enumerate_printers() = 0;
  // Nothing when the printer cannot be opened.
  virtual std::optional<PaperDeviceValues> paper_device_values(const std::string& printer) = 0;
  // Name of the default paper form, untrimmed; empty when unreadable.
  virtual std::string default_form_name(const std::string& printer) = 0;
};

std::unique_ptr<PrinterSource> make_system_printer_source();

// Name of the system whose error numbers appear in printing sentences.
#ifdef _WIN32
inline constexpr const char* kPrintErrorSystem = "Windows";
#else
inline constexpr const char* kPrintErrorSystem = "CUPS";
#endif

}  // namespace vendaro::platform
