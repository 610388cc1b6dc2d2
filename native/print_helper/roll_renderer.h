#pragma once
// Tickets on a receipt roll through the printer's own driver.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "print_helper/backends.h"
#include "print_helper/markup.h"

namespace vendaro::print_helper {

// Values of one roll job, for a printable width W and the device's dpi.
struct RollMetrics {
  std::int32_t dpi_x, dpi_y, width, page_height;
  std::int32_t columns;     // n
  std::int32_t cell;        // cw
  std::int32_t regular_height, regular_advance;
  std::int32_t large_cell, large_height, large_advance;
  std::int32_t title_cap, fit_cap;
  std::int32_t qr_size, qr_gap;
  // height(c): character height of a font whose cell is c wide.
  std::int32_t height(std::int32_t c) const;
  std::int32_t advance(std::int32_t c) const;
};

// The column count n: the header's number in designed mode, else measured.
std::int32_t roll_columns(const Ticket& ticket);
RollMetrics roll_metrics(const platform::DeviceValues& values, std::int32_t columns);

std::optional<std::string> print_roll(const PrintBackends& backends, const std::string& printer,
                                      const std::string& document, std::string_view text);

}  // namespace vendaro::print_helper
