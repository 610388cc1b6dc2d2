// Reading a printer-attributes answer of CUPS into the queue's paper and
// resolution: what no printer has is not taken.
#include "cups_media.h"

#include <gtest/gtest.h>

namespace vendaro::platform::cups {
namespace {

struct Margins {
  int left = 300, right = 300, top = 500, bottom = 500;
};

// An answer as cupsd gives it, with the values of the case.
ipp_t* answer(int units, int dpi, int width, int length, Margins m, const char* keyword = nullptr) {
  ipp_t* r = ippNew();
  ippSetStatusCode(r, IPP_STATUS_OK);
  ippAddResolution(r, IPP_TAG_PRINTER, "printer-resolution-default", static_cast<ipp_res_t>(units), dpi, dpi);
  if (keyword != nullptr) ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "media-default", nullptr, keyword);
  ipp_t* size = ippNew();
  ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "x-dimension", width);
  ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "y-dimension", length);
  ipp_t* col = ippNew();
  ippAddCollection(col, IPP_TAG_ZERO, "media-size", size);
  ippAddInteger(col, IPP_TAG_ZERO, IPP_TAG_INTEGER, "media-left-margin", m.left);
  ippAddInteger(col, IPP_TAG_ZERO, IPP_TAG_INTEGER, "media-right-margin", m.right);
  ippAddInteger(col, IPP_TAG_ZERO, IPP_TAG_INTEGER, "media-top-margin", m.top);
  ippAddInteger(col, IPP_TAG_ZERO, IPP_TAG_INTEGER, "media-bottom-margin", m.bottom);
  ippAddCollection(r, IPP_TAG_PRINTER, "media-col-default", col);
  ippDelete(size);
  ippDelete(col);
  return r;
}

QueuePaper read(ipp_t* r) {
  auto paper = paper_from_answer(r);
  ippDelete(r);
  EXPECT_TRUE(paper);
  return paper.value_or(QueuePaper{});
}

TEST(CupsMedia, ReadsTheDefaultMediaAndResolution) {
  const auto paper = read(answer(IPP_RES_PER_INCH, 203, 8000, 20000, {}));
  EXPECT_EQ(paper.dpi_x, 203);
  EXPECT_TRUE(paper.have_media);
  EXPECT_EQ(paper.width, 8000);
  EXPECT_EQ(paper.left, 300);
  EXPECT_EQ(read(answer(IPP_RES_PER_CM, 80, 8000, 20000, {})).dpi_x, 203);
}

TEST(CupsMedia, ResolutionsNoPrinterHasAreNotTaken) {
  for (int units : {5, 0}) EXPECT_EQ(read(answer(units, 203, 8000, 20000, {})).dpi_x, 300) << units;
  // 10,000,000 dots per centimetre would overflow on the way to inches.
  EXPECT_EQ(read(answer(IPP_RES_PER_CM, 10'000'000, 8000, 20000, {})).dpi_x, 300);
}

TEST(CupsMedia, PapersNoPrinterHasAreNotTaken) {
  struct Case {
    const char* what;
    int width, length;
    Margins margins;
  } cases[] = {
      {"negative margin", 8000, 20000, {-2'000'000'000, 300, 500, 500}},
      {"margins wider than the paper", 8000, 20000, {4000, 4000, 500, 500}},
      {"huge margin", 8000, 20000, {300, 300, 500, 2'000'000'000}},
      {"paper longer than 10 m", 8000, 2'000'000'000, {}},
  };
  for (const auto& c : cases) {
    // Without a media keyword there is no paper; with one, its size is used.
    EXPECT_FALSE(read(answer(IPP_RES_PER_INCH, 203, c.width, c.length, c.margins)).have_media) << c.what;
    const auto a4 = read(answer(IPP_RES_PER_INCH, 203, c.width, c.length, c.margins, "iso_a4_210x297mm"));
    EXPECT_TRUE(a4.have_media) << c.what;
    EXPECT_EQ(a4.width, 21000) << c.what;
    EXPECT_EQ(a4.left + a4.right + a4.top + a4.bottom, 0) << c.what;
  }
}

}  // namespace
}  // namespace vendaro::platform::cups
