#include <string>

#include "app/commands/system_commands.h"
#include "platform/os_error.h"
#include "platform/process.h"

namespace vendaro::app {

namespace {

// Length of the single quote at the start of `text`, 0 when none. PowerShell
// ends a single-quoted string at the ASCII one and at U+2018 to U+201B.
std::size_t single_quote_length(std::string_view text) {
  if (text.starts_with('\'')) return 1;
  if (text.size() < 3 || text[0] != '\xE2' || text[1] != '\x80') return 0;
  const auto last = static_cast<unsigned char>(text[2]);
  return last >= 0x98 && last <= 0x9B ? 3 : 0;
}

// The text as the inside of a PowerShell single-quoted string: each quote
// doubled, whichever of the five it is.
std::string single_quoted_inside(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t quote = single_quote_length(text);
    const std::size_t n = quote ? quote : 1;
    out.append(text.substr(0, n));
    if (quote) out.append(text.substr(0, n));
    text.remove_prefix(n);
  }
  return out;
}

}  // namespace

std::variant<bool, std::string> run_elevated(std::string_view program,
                                             std::string_view argument_text) {
  // The argument text sits inside a single-quoted PowerShell string.
  const std::string quoted = single_quoted_inside(argument_text);
  std::string command = "Start-Process -FilePath ";
  command.append(program)
      .append(" -ArgumentList '")
      .append(quoted)
      .append("' -Verb RunAs -WindowStyle Hidden -Wait");

  platform::SpawnOptions options;
  options.search_path = true;
  options.args = {"-NoProfile", "-NonInteractive", "-Command", std::move(command)};
  options.in = options.out = options.err = platform::Stdio::inherit;
  std::error_code ec;
  auto child = platform::spawn("powershell.exe", options, ec);
  if (!child) return platform::os_error_text(ec);
  // No limit: the administrator prompt waits for the user.
  auto status = child->wait(ec);
  if (ec) return platform::os_error_text(ec);
  return status.success();
}

}  // namespace vendaro::app
