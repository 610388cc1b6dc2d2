#include "cups_media.h"

#include <cups/cups.h>

#include <iterator>

namespace vendaro::platform::cups {
namespace {

// Queues without a resolution of their own are drawn at this one.
constexpr int kFallbackDpi = 300;

bool read_resolution(ipp_attribute_t* attr, QueuePaper& paper) {
  if (attr == nullptr || ippGetValueTag(attr) != IPP_TAG_RESOLUTION) return false;
  int y = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  int x = ippGetResolution(attr, 0, &y, &units);
  if (units == IPP_RES_PER_CM) {
    x = (x * 254 + 50) / 100;
    y = (y * 254 + 50) / 100;
  }
  if (x < 1 || y < 1) return false;
  paper.dpi_x = x;
  paper.dpi_y = y;
  return true;
}

int collection_integer(ipp_t* collection, const char* name) {
  ipp_attribute_t* attr = ippFindAttribute(collection, name, IPP_TAG_INTEGER);
  return attr != nullptr ? ippGetInteger(attr, 0) : 0;
}

bool read_media_col(ipp_attribute_t* attr, QueuePaper& paper) {
  if (attr == nullptr) return false;
  ipp_t* col = ippGetCollection(attr, 0);
  ipp_attribute_t* size_attr = col != nullptr ? ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION) : nullptr;
  ipp_t* size = size_attr != nullptr ? ippGetCollection(size_attr, 0) : nullptr;
  if (size == nullptr) return false;
  paper.width = collection_integer(size, "x-dimension");
  paper.length = collection_integer(size, "y-dimension");
  paper.left = collection_integer(col, "media-left-margin");
  paper.right = collection_integer(col, "media-right-margin");
  paper.top = collection_integer(col, "media-top-margin");
  paper.bottom = collection_integer(col, "media-bottom-margin");
  return paper.width > 0 && paper.length > 0;
}

ipp_t* printer_attributes(const std::string& printer, const char* const* wanted, int count) {
  // Asked of the local server the client is set up for (CUPS_SERVER,
  // client.conf), whatever host name the queue's own URI carries.
  char uri[1024];
  if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                       "/printers/%s", printer.c_str()) != HTTP_URI_STATUS_OK)
    return nullptr;
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", count,
                nullptr, wanted);
  return cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
}

}  // namespace

int queue_status(const std::string& printer) {
  if (!plausible_queue_name(printer)) return IPP_STATUS_ERROR_NOT_FOUND;
  static const char* const kWanted[] = {"printer-name"};
  ipp_t* response = printer_attributes(printer, kWanted, 1);
  if (response == nullptr) return cupsLastError();
  const int status = ippGetStatusCode(response);
  ippDelete(response);
  return status;
}

bool plausible_queue_name(const std::string& printer) {
  // CUPS names are printable characters other than space, '/', '#' and '\\'.
  if (printer.empty() || printer.size() > 127) return false;
  for (unsigned char ch : printer) {
    if (ch <= ' ' || ch == 0x7F || ch == '/' || ch == '#' || ch == '\\') return false;
  }
  return true;
}

std::optional<QueuePaper> queue_paper(const std::string& printer) {
  if (!plausible_queue_name(printer)) return std::nullopt;
  static const char* const kWanted[] = {"media-col-default", "media-default",
                                        "printer-resolution-default",
                                        "printer-resolution-supported"};
  ipp_t* response = printer_attributes(printer, kWanted, static_cast<int>(std::size(kWanted)));
  if (response == nullptr) return std::nullopt;
  if (ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    ippDelete(response);
    return std::nullopt;
  }

  QueuePaper paper;
  if (!read_resolution(ippFindAttribute(response, "printer-resolution-default", IPP_TAG_RESOLUTION), paper))
    read_resolution(ippFindAttribute(response, "printer-resolution-supported", IPP_TAG_RESOLUTION), paper);
  if (paper.dpi_x < 1) paper.dpi_x = paper.dpi_y = kFallbackDpi;

  ipp_attribute_t* keyword = ippFindAttribute(response, "media-default", IPP_TAG_ZERO);
  const char* media = keyword != nullptr ? ippGetString(keyword, 0, nullptr) : nullptr;
  pwg_media_t* pwg = media != nullptr ? pwgMediaForPWG(media) : nullptr;
  paper.have_media =
      read_media_col(ippFindAttribute(response, "media-col-default", IPP_TAG_BEGIN_COLLECTION), paper);
  if (!paper.have_media && pwg != nullptr && pwg->width > 0 && pwg->length > 0) {
    paper.width = pwg->width;
    paper.length = pwg->length;
    paper.have_media = true;
  }
  if (media != nullptr) {
    paper.media = media;
    paper.name = pwg != nullptr && pwg->ppd != nullptr ? pwg->ppd : media;
  }
  ippDelete(response);
  return paper;
}

}  // namespace vendaro::platform::cups
