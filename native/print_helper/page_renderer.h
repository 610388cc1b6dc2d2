#pragma once
// Tickets as a receipt-width column on an ordinary page printer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "print_helper/backends.h"
#include "print_helper/markup.h"

namespace vendaro::print_helper {

struct PageMetrics {
  std::int32_t dpi_x, dpi_y;
  std::int32_t left, top, bottom;  // x0, y0, bottom
  std::int32_t column;             // C
  std::int32_t qr_size, qr_gap;
  std::int32_t base;  // point size of a styled line of size 100
  // CreateFont height of a font of pt points (negative: character height).
  std::int32_t font_height(std::int32_t pt) const;
  std::int32_t advance(std::int32_t pt) const;
};

PageMetrics page_metrics(const platform::DeviceValues& values, const Ticket& ticket);

std::optional<std::string> print_page(const PrintBackends& backends, const std::string& printer,
                                      const std::string& document, std::string_view text);

}  // namespace vendaro::print_helper
