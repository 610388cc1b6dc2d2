/*
 * Reports whether other devices on the local network can reach a port, and makes the two system
 * changes that open the way. The check runs a PowerShell script without elevation and turns its
 * JSON into a reply. The changes go through run_elevated, and elevated_reply translates the
 * outcome. The pieces depend on each other: the firewall rule added here is found again by its
 * name prefix, and it holds for the private profile only, so it counts once the network's category
 * is Private.
 */
#include <string>
#include <string_view>

#include "app/commands/system_commands.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vendaro::app {
namespace {

// The active connection profile and whether an enabled inbound allow rule of
// ours (by display name or by the server's program path) covers the port.
std::string lan_check_script(std::uint16_t port) {
  // SilentlyContinue lets the script reach its JSON line when a query fails, with the starting
  // values 'Unknown', '' and false still in place. A rule's profile is matched as text: "Domain,
  // Private" covers the category Private, while a rule for Public alone is skipped.
  std::string script =
      "$ErrorActionPreference = 'SilentlyContinue'\n"
      "$p = Get-NetConnectionProfile | Where-Object { $_.IPv4Connectivity -ne 'Disconnected' } | "
      "Select-Object -First 1\n"
      "$cat = 'Unknown'; $ifc = ''\n"
      "if ($p) { $cat = [string]$p.NetworkCategory; $ifc = [string]$p.InterfaceAlias }\n"
      "$ok = $false\n"
      "foreach ($r in (Get-NetFirewallRule -Direction Inbound -Action Allow -Enabled True | "
      "Where-Object { $_.DisplayName -like 'Tavolen*' -or $_.DisplayName -like 'ovo-server*' })) {\n"
      "  $prof = [string]$r.Profile\n"
      "  if ($prof -ne 'Any' -and $prof -notlike \"*$cat*\") { continue }\n"
      "  $pf = $r | Get-NetFirewallPortFilter\n"
      "  $af = $r | Get-NetFirewallApplicationFilter\n"
      "  if (($pf.LocalPort -contains '";
  // The port goes in as decimal digits between single quotes, so 7420 becomes '7420' and is
  // compared with the rule's list of local ports. A rule that matches by program path passes
  // whatever its ports are.
  script += std::to_string(port);
  script +=
      "') -or ($af.Program -like '*ovo-server*')) { $ok = $true; break }\n"
      "}\n"
      "[pscustomobject]@{ category = $cat; interface = $ifc; allowed = $ok } | ConvertTo-Json "
      "-Compress";
  return script;
}

// nlohmann prefixes its messages with an internal id ("[json.exception...] ").
std::string parse_error_description(const char* what) {
  std::string_view text(what);
  if (!text.empty() && text.front() == '[') {
    auto close = text.find("] ");
    if (close != std::string_view::npos) text.remove_prefix(close + 2);
  }
  return std::string(text);
}

// The name ends up in an elevated command line, so this is a list of what may pass rather than of
// what may not. It works on bytes: the limit is 64 bytes, and a letter outside ASCII fails because
// its UTF-8 bytes lie outside these ranges.
bool is_network_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == ' ' || c == '(' || c == ')' || c == '-' || c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

CommandReply elevated_reply(const std::variant<bool, std::string>& outcome,
                            const char* declined_text) {
  // The string case has to be handled first, since std::get<bool> throws when the variant holds
  // the error text.
  if (auto* error = std::get_if<std::string>(&outcome)) return CommandReply::rejected(*error);
  if (std::get<bool>(outcome)) return CommandReply::resolved();
  return CommandReply::rejected(declined_text);
}

}  // namespace

// Rejects only when PowerShell cannot be run or its output is not JSON; empty output is such a
// parse error. JSON of an unexpected shape still resolves, with the default values below.
CommandReply check_lan_network(std::uint16_t port) {
  platform::SpawnOptions options;
  options.search_path = true;
  options.args = {"-NoProfile", "-NonInteractive", "-Command", lan_check_script(port)};
  std::error_code ec;
  auto done = platform::run_to_completion("powershell.exe", options, ec);
  if (!done) return CommandReply::rejected(platform::os_error_text(ec));

  // Exit code and standard error say nothing we use.
  const std::string output(text::trim_unicode_space(text::utf8_lossy(done->out)));
  nlohmann::json state;
  try {
    state = nlohmann::json::parse(output);
  } catch (const nlohmann::json::parse_error& e) {
    return CommandReply::rejected("could not read the network state: " +
                                  parse_error_description(e.what()));
  }

  // Setting the defaults first also fixes the member order of the answer: category, interface,
  // allowed. The assignments below replace values in place, and a member that is missing or of the
  // wrong type keeps its default.
  nlohmann::ordered_json answer;
  answer["category"] = "Unknown";
  answer["interface"] = "";
  answer["allowed"] = false;
  if (state.is_object()) {
    if (auto it = state.find("category"); it != state.end() && it->is_string()) answer["category"] = *it;
    if (auto it = state.find("interface"); it != state.end() && it->is_string()) answer["interface"] = *it;
    if (auto it = state.find("allowed"); it != state.end() && it->is_boolean()) answer["allowed"] = *it;
  }
  return CommandReply::resolved(std::move(answer));
}

CommandReply allow_lan_port(std::uint16_t port) {
  // Ports 0 to 1023 are turned down before any administrator prompt appears.
  if (port < 1024) return CommandReply::rejected("invalid port");
  // The port is part of the name, so the delete below removes only the earlier rule for this same
  // port and a repeated call does not pile up duplicates. The name's first word is what
  // lan_check_script searches for; change both together.
  const std::string rule = "Tavolen Wi-Fi (TCP " + std::to_string(port) + ")";
  // "&": the add runs whatever the delete did (there may be no rule yet).
  const std::string text = "/c netsh advfirewall firewall delete rule name=\"" + rule +
                           "\" & netsh advfirewall firewall add rule name=\"" + rule +
                           "\" dir=in action=allow protocol=TCP localport=" + std::to_string(port) +
                           " profile=private";
  return elevated_reply(run_elevated("cmd.exe", text),
                        "Windows did not add the firewall rule (the administrator prompt may have "
                        "been declined).");
}

CommandReply make_network_private(const std::string& interface_name) {
  // Must come before any text is built: the quoting below relies on the characters this check lets
  // through.
  if (!is_network_name(interface_name)) return CommandReply::rejected("invalid network name");
  // The elevated PowerShell joins its -Command words into code: the name goes
  // in as one word (double quotes, which no allowed name holds) holding a
  // single-quoted literal, so it stays data, spaces and brackets included.
  std::string literal;
  for (char c : interface_name) {
    literal += c;
    if (c == '\'') literal += '\'';
  }
  // For the name Wi-Fi 2 the text holds "'Wi-Fi 2'". Command-line parsing takes off the double
  // quotes and keeps the words together, and the single quotes remain for PowerShell to read as a
  // string. run_elevated doubles those single quotes for its own outer string, so they must not be
  // doubled here for that purpose.
  const std::string text =
      "-NoProfile -NonInteractive -Command Set-NetConnectionProfile -InterfaceAlias \"'" + literal +
      "'\" -NetworkCategory Private";
  return elevated_reply(run_elevated("powershell.exe", text),
                        "Windows did not change the network (the administrator prompt may have "
                        "been declined).");
}

}  // namespace vendaro::app
