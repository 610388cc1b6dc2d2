/*
 * Turns data into a square of dark and light modules with libqrencode, using a different library
 * call for empty data, plain text and data with NUL bytes.
 */
#include "print_helper/qr_symbol.h"

#include <qrencode.h>

#include <memory>
#include <string>

namespace vendaro::print_helper {

std::optional<QrSymbol> encode_qr(std::string_view data) {
  QRcode* code = nullptr;
  if (data.empty()) {
    std::unique_ptr<QRinput, decltype(&QRinput_free)> nothing(QRinput_new2(0, QR_ECLEVEL_M), &QRinput_free);
    if (nothing) code = QRcode_encodeInput(nothing.get());
  } else if (data.find('\0') == std::string_view::npos) {
    // The library needs a terminated string, which a view does not promise. The final 1 keeps
    // lower-case letters from being turned into capitals.
    const std::string text(data);
    code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  } else {
    // A NUL byte ends a C string; such data goes as one 8-bit segment.
    code = QRcode_encodeData(static_cast<int>(data.size()),
                             reinterpret_cast<const unsigned char*>(data.data()), 0, QR_ECLEVEL_M);
  }
  if (code == nullptr) return std::nullopt;
  std::unique_ptr<QRcode, decltype(&QRcode_free)> owner(code, &QRcode_free);
  QrSymbol symbol;
  symbol.size = code->width;
  symbol.modules.resize(static_cast<std::size_t>(code->width) * code->width);
  // Only the lowest bit of a library byte means dark; the others describe the module's role.
  for (std::size_t i = 0; i < symbol.modules.size(); ++i) symbol.modules[i] = code->data[i] & 1;
  return symbol;
}

}  // namespace vendaro::print_helper
