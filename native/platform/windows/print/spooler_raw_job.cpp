// Raw jobs through the Windows spooler: one job, one page, one write.
#include <windows.h>
#include <winspool.h>

#include "platform/raw_print_job.h"
#include "platform/windows/wide_text.h"

namespace vendaro::platform {

RawJobResult send_raw_job(const std::string& printer, const std::string& document_name,
                          std::string_view bytes) {
  using Stage = RawJobResult::Stage;
  // A modifiable copy, because OpenPrinterW takes a non-const name.
  std::wstring name = windows::wide(printer);
  HANDLE handle = nullptr;
  if (!OpenPrinterW(name.data(), &handle, nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) return {Stage::open_denied, static_cast<long>(error)};
    if (error == ERROR_INVALID_PRINTER_NAME) return {Stage::open_not_found, static_cast<long>(error)};
    return {Stage::open_failed, static_cast<long>(error)};
  }

  std::wstring document = windows::wide(document_name);
  // "RAW" tells the spooler to pass the bytes on without rendering them. It is an array because
  // DOC_INFO_1W wants a non-const pointer.
  wchar_t datatype[] = L"RAW";
  DOC_INFO_1W info{document.data(), nullptr, datatype};
  if (StartDocPrinterW(handle, 1, reinterpret_cast<LPBYTE>(&info)) == 0) {
    // Read before ClosePrinter, which may change it.
    const DWORD error = GetLastError();
    ClosePrinter(handle);
    return {Stage::start_refused, static_cast<long>(error)};
  }

  DWORD written = 0;
  // If the page cannot be started, nothing is written and `written` stays 0.
  const bool sent = StartPagePrinter(handle) &&
                    WritePrinter(handle, const_cast<char*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size()), &written);
  EndPagePrinter(handle);
  EndDocPrinter(handle);
  const DWORD error = GetLastError();
  ClosePrinter(handle);
  // WritePrinter can succeed with fewer bytes than asked, so the count has to match too.
  if (sent && written == bytes.size()) return {Stage::done, 0};
  return {Stage::send_failed, static_cast<long>(error)};
}

}  // namespace vendaro::platform
