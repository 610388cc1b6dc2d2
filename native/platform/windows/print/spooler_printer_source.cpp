// Printers of this PC from the Windows print spooler.
#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <vector>

#include "platform/printers.h"
#include "platform/windows/wide_text.h"

namespace vendaro::platform {
namespace {

using windows::narrow;
using windows::wide;

class SpoolerPrinterSource final : public PrinterSource {
 public:
  std::string default_printer_name() override {
    DWORD needed = 0;
    // Asks only for the size, in characters with the closing zero. It stays 0 when there is no
    // default printer.
    GetDefaultPrinterW(nullptr, &needed);
    if (needed == 0) return "";
    std::vector<wchar_t> buffer(needed, L'\0');
    if (!GetDefaultPrinterW(buffer.data(), &needed)) return "";
    // The name ends at the first zero, which must not become part of the result.
    std::size_t length = 0;
    while (length < buffer.size() && buffer[length] != L'\0') ++length;
    return narrow(buffer.data(), length);
  }

  std::vector<PrinterEntry> enumerate_printers() override {
    DWORD needed = 0, returned = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &returned);
    if (needed == 0) return {};
    // Whole 8-byte units keep the entries aligned.
    std::vector<std::uint64_t> buffer((needed + 7) / 8, 0);
    // The size offered is the rounded one: 100 needed bytes give 13 units, so 104 bytes.
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, reinterpret_cast<LPBYTE>(buffer.data()),
                       static_cast<DWORD>(buffer.size() * 8), &needed, &returned))
      return {};
    // The names in these entries are pointers into the same buffer, so they are converted while it
    // is still alive.
    const auto* info = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data());
    std::vector<PrinterEntry> printers;
    printers.reserve(returned);
    for (DWORD i = 0; i < returned; ++i)
      printers.push_back({narrow(info[i].pPrinterName), narrow(info[i].pPortName)});
    return printers;
  }

  std::optional<PaperDeviceValues> paper_device_values(const std::string& printer) override {
    const std::wstring name = wide(printer);
    // Opened only to read the values; no document is started on it.
    HDC dc = CreateDCW(L"WINSPOOL", name.c_str(), nullptr, nullptr);
    if (dc == nullptr) return std::nullopt;
    PaperDeviceValues values;
    values.logpixels_x = GetDeviceCaps(dc, LOGPIXELSX);
    values.logpixels_y = GetDeviceCaps(dc, LOGPIXELSY);
    values.horzres = GetDeviceCaps(dc, HORZRES);
    // The whole width of the sheet, while HORZRES covers only the part that can be printed on.
    values.physical_width = GetDeviceCaps(dc, PHYSICALWIDTH);
    DeleteDC(dc);
    return values;
  }

  std::string default_form_name(const std::string& printer) override {
    std::wstring name = wide(printer);
    HANDLE handle = nullptr;
    if (!OpenPrinterW(name.data(), &handle, nullptr)) return "";
    std::string form;
    // With mode 0 the call returns the size of the printer's DEVMODEW, or a negative value on
    // failure, which the check below also turns away.
    const LONG size = DocumentPropertiesW(nullptr, handle, name.data(), nullptr, nullptr, 0);
    if (size >= 220) {
      // Sized by the answer and not by sizeof(DEVMODEW), because drivers append data of their own.
      std::vector<std::uint64_t> buffer((static_cast<std::size_t>(size) + 7) / 8, 0);
      auto* mode = reinterpret_cast<DEVMODEW*>(buffer.data());
      if (DocumentPropertiesW(nullptr, handle, name.data(), mode, nullptr, DM_OUT_BUFFER) >= 1) {
        // A form name that fills the field has no closing zero, so the scan also stops at
        // CCHFORMNAME.
        std::size_t length = 0;
        while (length < CCHFORMNAME && mode->dmFormName[length] != L'\0') ++length;
        form = narrow(mode->dmFormName, length);
      }
    }
    ClosePrinter(handle);
    return form;
  }
};

}  // namespace

std::unique_ptr<PrinterSource> make_system_printer_source() {
  return std::make_unique<SpoolerPrinterSource>();
}

}  // namespace vendaro::platform
