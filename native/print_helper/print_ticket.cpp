/*
 * Chooses one of three print paths by the kind word and hands back that path's result unchanged.
 */
#include "print_helper/print_ticket.h"

#include "print_helper/escpos.h"
#include "print_helper/page_renderer.h"
#include "print_helper/roll_renderer.h"

namespace vendaro::print_helper {

// The comparison is exact: "Roll" with a capital, or an empty kind, ends at raw ESC/POS.
std::optional<std::string> print_ticket(const PrintBackends& backends, const std::string& printer,
                                        std::string_view kind, const std::string& document,
                                        std::string_view text) {
  if (kind == "roll") return print_roll(backends, printer, document, text);
  if (kind == "normal") return print_page(backends, printer, document, text);
  return print_escpos(backends, printer, document, text);
}

}  // namespace vendaro::print_helper
