#pragma once
// The command line of ovo-print: one sub-command per run, one JSON answer line.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/printers.h"
#include "print_helper/backends.h"

namespace vendaro::print_helper {

// Largest ticket text read from standard input.
inline constexpr std::size_t kMaxTicketBytes = 1'048'576;

struct InputRead {
  std::string bytes;
  std::optional<std::string> error;  // description of a read error
};
// Reads standard input to its end, but never more than `limit` bytes.
using InputReader = std::function<InputRead(std::size_t limit)>;

struct HelperAnswer {
  std::string line;  // compact JSON followed by one line feed
  int exit_code = 0;
};

inline constexpr const char* kUsageSentence =
    "usage: ovo-print list | paper <printer> | print <printer> <kind> <document> (the text on "
    "standard input)";

// `words` are the words after the program name.
HelperAnswer run_print_helper(const std::vector<std::string>& words, platform::PrinterSource& source,
                              const PrintBackends& backends, const InputReader& read_input);

}  // namespace vendaro::print_helper
