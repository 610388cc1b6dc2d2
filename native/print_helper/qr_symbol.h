#pragma once
// QR code symbols at error-correction level M, the encoder choosing the
// version and the segment modes.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vendaro::print_helper {

struct QrSymbol {
  int size = 0;                      // modules per side
  std::vector<std::uint8_t> modules; // row by row, 1 = dark
  bool dark(int row, int column) const { return modules[row * size + column] != 0; }
};

// Nothing when the data is too long for any version. Empty data is the
// smallest symbol with no data segment: the library refuses a byte segment
// of length zero, and a reader makes the same empty text of both.
std::optional<QrSymbol> encode_qr(std::string_view data);

}  // namespace vendaro::print_helper
