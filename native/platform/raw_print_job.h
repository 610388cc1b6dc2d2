#pragma once
// One raw print job: bytes handed to the printer untouched, as one job.
#include <string>
#include <string_view>

namespace vendaro::platform {

struct RawJobResult {
  enum class Stage {
    done,
    open_denied,      // no permission to use the printer
    open_not_found,   // the system does not know the printer
    open_failed,      // any other failure to open it
    start_refused,    // the job could not be started
    send_failed,      // starting the page, writing or a short write failed
  };
  Stage stage = Stage::done;
  long error = 0;  // the system's error number, where it gave one
};

RawJobResult send_raw_job(const std::string& printer, const std::string& document_name,
                          std::string_view bytes);

}  // namespace vendaro::platform
