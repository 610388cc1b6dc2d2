#pragma once
#include <string>
#include <string_view>

namespace vendaro::app {

// UTF-8 with every invalid sequence (each maximal ill-formed part) replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The text without Unicode white space (the White_Space property) at either end.
std::string_view trim_unicode_space(std::string_view utf8);

}  // namespace vendaro::app
