#include <string>

#include "app/commands/system_commands.h"
#include "platform/os_error.h"
#include "platform/process.h"

namespace vendaro::app {

std::variant<bool, std::string> run_elevated(std::string_view program,
                                             std::string_view argument_text) {
  // The argument text sits inside a single-quoted PowerShell string.
  std::string quoted;
  for (char c : argument_text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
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
