#include "print_helper/helper_main.h"

#include <nlohmann/json.hpp>

#include "print_helper/print_ticket.h"
#include "print_helper/printer_list.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vendaro::print_helper {
namespace {

std::string answer_line(const nlohmann::json& answer) {
  // Texts from the system may hold broken UTF-8; they are written with
  // U+FFFD rather than failing the whole answer.
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

HelperAnswer success(const nlohmann::json& answer) { return {answer_line(answer), 0}; }
HelperAnswer failure(const std::string& sentence) {
  return {answer_line({{"error", sentence}}), 1};
}

HelperAnswer print_command(const std::vector<std::string>& words, const PrintBackends& backends,
                           const InputReader& read_input) {
  const std::string printer = words.size() > 1 ? std::string(text::trim_unicode_space(words[1])) : "";
  if (printer.empty()) return failure("No printer is chosen.");

  const std::string kind = words.size() > 2 ? words[2] : "thermal";
  if (kind != "thermal" && kind != "normal" && kind != "escpos")
    return failure("The printer type must be thermal, normal or escpos.");

  const std::string document = words.size() > 3 ? words[3] : "Tavolen bill";

  const InputRead input = read_input(kMaxTicketBytes);
  if (input.error) return failure("Could not read the text to print: " + *input.error);
  if (!text::is_valid_utf8(input.bytes))
    return failure("Could not read the text to print: stream did not contain valid UTF-8");
  if (text::is_blank(input.bytes)) return failure("There is nothing to print.");

  const char* ticket_kind = kind == "thermal" ? "roll" : kind == "normal" ? "normal" : "thermal";
  if (auto sentence = print_ticket(backends, printer, ticket_kind, document, input.bytes))
    return failure(*sentence);
  return success({{"printed", true}});
}

}  // namespace

HelperAnswer run_print_helper(const std::vector<std::string>& words, platform::PrinterSource& source,
                              const PrintBackends& backends, const InputReader& read_input) {
  const std::string command = words.empty() ? "" : words[0];
  if (command == "list") return success(list_answer(source));
  if (command == "paper") return success(paper_answer(source, words.size() > 1 ? words[1] : ""));
  if (command == "print") return print_command(words, backends, read_input);
  return failure(kUsageSentence);
}

}  // namespace vendaro::print_helper
