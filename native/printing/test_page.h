#pragma once
// The page printed when the staff test the chosen bill printer.
#include <string>
#include <string_view>

namespace vendaro::printing {

// The kind's label as the test page shows it.
std::string_view printer_kind_label(std::string_view kind);

// Eight lines without markup, each ended by a line feed.
std::string printer_test_page(std::string_view computer_name, std::string_view printer_name, std::string_view kind);

// COMPUTERNAME when it is set and is text, else "this PC".
std::string test_page_computer_name();

}  // namespace vendaro::printing
