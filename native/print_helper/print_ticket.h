#pragma once
// Hands one ticket to the renderer of its kind.
#include <optional>
#include <string>
#include <string_view>

#include "print_helper/backends.h"

namespace vendaro::print_helper {

// kind "roll": receipt roll through the driver; "normal": page through the
// driver; anything else: raw ESC/POS. A failure sentence, or nothing.
std::optional<std::string> print_ticket(const PrintBackends& backends, const std::string& printer,
                                        std::string_view kind, const std::string& document,
                                        std::string_view text);

}  // namespace vendaro::print_helper
