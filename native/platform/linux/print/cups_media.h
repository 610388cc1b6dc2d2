#pragma once
// A CUPS queue's default paper and resolution, as the printer layer needs
// them (device units at the queue's resolution).
#include <cups/ipp.h>

#include <optional>
#include <string>

namespace vendaro::platform::cups {

struct QueuePaper {
  int dpi_x = 0;
  int dpi_y = 0;
  bool have_media = false;
  // Hundredths of a millimetre, as CUPS reports media.
  int width = 0, length = 0;
  int left = 0, right = 0, top = 0, bottom = 0;
  std::string media;  // PWG keyword of the default media, e.g. "iso_a4_210x297mm"
  std::string name;   // the paper's display name, e.g. "A4"
};

// The server's answer to a question about the queue: successful when it
// exists, client-error-not-found when not, or the error that kept the
// question from being answered.
int queue_status(const std::string& printer);

// Nothing when the queue is not known to CUPS.
std::optional<QueuePaper> queue_paper(const std::string& printer);

// The paper and resolution a printer-attributes answer gives; nothing when
// it is an error answer. Sizes and resolutions no printer has (a negative
// or a 10 m paper, margins that leave nothing, a million dots per inch) are
// not taken.
std::optional<QueuePaper> paper_from_answer(ipp_t* response);

// Hundredths of a millimetre to device units at `dpi`.
inline int to_dots(int hundredths_mm, int dpi) {
  return static_cast<int>((static_cast<long long>(hundredths_mm) * dpi + 1270) / 2540);
}

// Queue name the way CUPS wants it: no "/instance" part is accepted here.
bool plausible_queue_name(const std::string& printer);

}  // namespace vendaro::platform::cups
