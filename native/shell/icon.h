#pragma once
#include <optional>
#include <span>

#include "shell/context.h"

namespace vendaro::shell {

// Decodes a PNG image into RGBA pixels; nothing when it cannot be read.
std::optional<Icon> decode_png_icon(std::span<const unsigned char> png);

}  // namespace vendaro::shell
