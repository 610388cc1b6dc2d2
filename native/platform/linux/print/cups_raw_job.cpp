// Raw jobs through CUPS: the bytes reach the printer as they are.
#include <cups/cups.h>

#include "cups_media.h"
#include "platform/raw_print_job.h"

namespace vendaro::platform {

// The queue is queried first, so that a denied or unknown printer is told apart from a job that
// fails later. Once a job exists, it either ends in Stage::done or is cancelled.
RawJobResult send_raw_job(const std::string& printer, const std::string& document_name,
                          std::string_view bytes) {
  using Stage = RawJobResult::Stage;
  const int status = cups::queue_status(printer);
  if (status == IPP_STATUS_ERROR_FORBIDDEN || status == IPP_STATUS_ERROR_NOT_AUTHORIZED)
    return {Stage::open_denied, status};
  if (status == IPP_STATUS_ERROR_NOT_FOUND) return {Stage::open_not_found, status};
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE) return {Stage::open_failed, status};

  cups_option_t* options = nullptr;
  // Asks CUPS to pass the data on without running it through its filters.
  const int option_count = cupsAddOption("raw", "true", 0, &options);
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.c_str(), document_name.c_str(),
                                option_count, options);
  cupsFreeOptions(option_count, options);
  if (job == 0) return {Stage::start_refused, cupsLastError()};

  // The last argument marks this as the job's only document, so the job is complete once it is
  // finished.
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer.c_str(), job, document_name.c_str(),
                        CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE) {
    const bool written =
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE;
    // The request is finished after a failed write too, so its answer is read.
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str());
    if (written && finished <= IPP_STATUS_OK_EVENTS_COMPLETE) return {Stage::done, 0};
  }

  // Read before cancelling, because the cancel request sets the last error anew and would hide the
  // reason for the failure.
  const ipp_status_t failure = cupsLastError();
  cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 0);
  return {Stage::send_failed, failure};
}

}  // namespace vendaro::platform
