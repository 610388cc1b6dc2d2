/*
 * Asks the CUPS server over IPP about a queue and turns the answer into a paper size, margins and
 * a resolution. queue_status and queue_paper both check the name, send their request through
 * printer_attributes and delete the answer themselves. paper_from_answer does the reading apart
 * from the network, and takes values into the result only after range checks, falling back to
 * other attributes or a fixed resolution.
 */
#include "cups_media.h"

#include <cups/cups.h>

#include <iterator>
#include <type_traits>

namespace vendaro::platform::cups {
namespace {

// Queues without a resolution of their own are drawn at this one.
constexpr int kFallbackDpi = 300;
// Beyond any printer: 10 m of paper (in hundredths of a millimetre) and
// 100,000 dots per inch or centimetre.
constexpr int kMaxHundredths = 1'000'000;
constexpr int kMaxResolution = 100'000;

// Leaves `paper` untouched on failure, so the caller can go on to another attribute.
bool read_resolution(ipp_attribute_t* attr, QueuePaper& paper) {
  if (attr == nullptr || ippGetValueTag(attr) != IPP_TAG_RESOLUTION) return false;
  int y = 0;
  // The units come off the wire as any number: held as one, not as the
  // enumeration, until known to be one of its two values.
  std::underlying_type_t<ipp_res_t> units = IPP_RES_PER_INCH;
  int x = ippGetResolution(attr, 0, &y, reinterpret_cast<ipp_res_t*>(&units));
  if (units != IPP_RES_PER_INCH && units != IPP_RES_PER_CM) return false;
  if (x < 1 || y < 1 || x > kMaxResolution || y > kMaxResolution) return false;
  if (units == IPP_RES_PER_CM) {
    // Dots per centimetre to dots per inch, rounded: 118 gives (29972 + 50) / 100 = 300. The limit
    // checked above keeps the product within an int.
    x = (x * 254 + 50) / 100;
    y = (y * 254 + 50) / 100;
  }
  if (x < 1 || y < 1) return false;
  paper.dpi_x = x;
  paper.dpi_y = y;
  return true;
}

// A missing value reads as 0, which plausible_size rejects for a dimension but which stands for no
// margin on an edge.
int collection_integer(ipp_t* collection, const char* name) {
  ipp_attribute_t* attr = ippFindAttribute(collection, name, IPP_TAG_INTEGER);
  return attr != nullptr ? ippGetInteger(attr, 0) : 0;
}

bool plausible_size(int width, int length) {
  return width > 0 && length > 0 && width <= kMaxHundredths && length <= kMaxHundredths;
}

bool read_media_col(ipp_attribute_t* attr, QueuePaper& paper) {
  if (attr == nullptr) return false;
  ipp_t* col = ippGetCollection(attr, 0);
  ipp_attribute_t* size_attr = col != nullptr ? ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION) : nullptr;
  ipp_t* size = size_attr != nullptr ? ippGetCollection(size_attr, 0) : nullptr;
  if (size == nullptr) return false;
  // Filled in a copy and assigned at the end, so a rejected collection leaves no half-read paper;
  // the resolution already found is carried along.
  QueuePaper read = paper;
  read.width = collection_integer(size, "x-dimension");
  read.length = collection_integer(size, "y-dimension");
  read.left = collection_integer(col, "media-left-margin");
  read.right = collection_integer(col, "media-right-margin");
  read.top = collection_integer(col, "media-top-margin");
  read.bottom = collection_integer(col, "media-bottom-margin");
  if (!plausible_size(read.width, read.length)) return false;
  // Each margin is bounded first, so the sums below stay at 2,000,000 or less and cannot overflow.
  for (int margin : {read.left, read.right, read.top, read.bottom})
    if (margin < 0 || margin > kMaxHundredths) return false;
  // Margins that leave no printable area are no paper.
  if (read.left + read.right >= read.width || read.top + read.bottom >= read.length) return false;
  paper = read;
  return true;
}

// The caller owns the answer and must ippDelete it; null means there was none, with the reason in
// cupsLastError if the request was sent. cupsDoRequest frees the request itself.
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
  // An impossible name is reported as not found without asking the server.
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
  // Read as unsigned, so the bytes of a UTF-8 name above 0x7F pass; as negative values they would
  // fall under the space check.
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
  auto paper = paper_from_answer(response);
  ippDelete(response);
  return paper;
}

// The answer stays the caller's to delete. A result may come without a paper: have_media tells.
std::optional<QueuePaper> paper_from_answer(ipp_t* response) {
  if (response == nullptr || ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) return std::nullopt;
  QueuePaper paper;
  // The default resolution is preferred; failing that, the first supported one is tried.
  if (!read_resolution(ippFindAttribute(response, "printer-resolution-default", IPP_TAG_RESOLUTION), paper))
    read_resolution(ippFindAttribute(response, "printer-resolution-supported", IPP_TAG_RESOLUTION), paper);
  if (paper.dpi_x < 1) paper.dpi_x = paper.dpi_y = kFallbackDpi;

  // The zero tag matches a value of whatever type, as the default media may be a keyword or a
  // name.
  ipp_attribute_t* keyword = ippFindAttribute(response, "media-default", IPP_TAG_ZERO);
  const char* media = keyword != nullptr ? ippGetString(keyword, 0, nullptr) : nullptr;
  pwg_media_t* pwg = media != nullptr ? pwgMediaForPWG(media) : nullptr;
  paper.have_media =
      read_media_col(ippFindAttribute(response, "media-col-default", IPP_TAG_BEGIN_COLLECTION), paper);
  // Only the size is known from the media name, so the margins stay 0.
  if (!paper.have_media && pwg != nullptr && plausible_size(pwg->width, pwg->length)) {
    paper.width = pwg->width;
    paper.length = pwg->length;
    paper.have_media = true;
  }
  if (media != nullptr) {
    // `media` points into the answer, so it is copied before the caller deletes that.
    paper.media = media;
    paper.name = pwg != nullptr && pwg->ppd != nullptr ? pwg->ppd : media;
  }
  return paper;
}

}  // namespace vendaro::platform::cups
