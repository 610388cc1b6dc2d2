// The printer facts ovo-print reads from CUPS: a printer-attributes answer,
// as IPP bytes, read into the queue's paper and resolution. Whatever the
// server says, what is taken is a paper some printer could have, and the
// device values made of it fit their types.
#include <cups/ipp.h>

#include <cstring>

#include "cups_media.h"
#include "fuzz_support.h"

namespace {

struct Source {
  const std::uint8_t* data;
  std::size_t left;
};

ssize_t read_from(void* context, ipp_uchar_t* buffer, size_t bytes) {
  auto* source = static_cast<Source*>(context);
  const std::size_t n = bytes < source->left ? bytes : source->left;
  std::memcpy(buffer, source->data, n);
  source->data += n;
  source->left -= n;
  return static_cast<ssize_t>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vendaro::platform::cups;
  Source source{data, size};
  ipp_t* answer = ippNew();
  if (ippReadIO(&source, read_from, 1, nullptr, answer) != IPP_STATE_DATA) {
    ippDelete(answer);
    return 0;
  }
  const auto paper = paper_from_answer(answer);
  ippDelete(answer);
  if (!paper) return 0;
  FUZZ_CHECK(paper->dpi_x >= 1 && paper->dpi_y >= 1);
  if (!paper->have_media) return 0;
  FUZZ_CHECK(paper->width > 0 && paper->length > 0);
  FUZZ_CHECK(paper->left >= 0 && paper->right >= 0 && paper->top >= 0 && paper->bottom >= 0);
  // As the printer source and the drawing device turn it into dots.
  FUZZ_CHECK(to_dots(paper->width, paper->dpi_x) >= 0);
  FUZZ_CHECK(to_dots(paper->width - paper->left - paper->right, paper->dpi_x) >= 0);
  FUZZ_CHECK(to_dots(paper->length - paper->top - paper->bottom, paper->dpi_y) >= 0);
  return 0;
}
