// check_lan_network, allow_lan_port, make_network_private and run_elevated,
// each against a stand-in powershell.exe first on the search path.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/commands/system_commands.h"
#include "platform/os_error.h"
#include "stand_in.h"

namespace vendaro::app {
namespace {

using nlohmann::json;
using test::StandIn;

// Takes the first profile with IPv4 connectivity, then looks for an enabled inbound allow rule
// whose profile covers that network's category and whose filter names the port or the server
// program. A rule's profile can be a list, so 'Domain, Private' passes for Private through the
// wildcard match. With no profile found the category stays 'Unknown' and only a rule for 'Any'
// gets past that test. SilentlyContinue lets a failed query yield nothing, so the script still
// reaches its last line and prints an object.
const char* kCheckScriptHead =
    R"($ErrorActionPreference = 'SilentlyContinue'
$p = Get-NetConnectionProfile | Where-Object { $_.IPv4Connectivity -ne 'Disconnected' } | Select-Object -First 1
$cat = 'Unknown'; $ifc = ''
if ($p) { $cat = [string]$p.NetworkCategory; $ifc = [string]$p.InterfaceAlias }
$ok = $false
foreach ($r in (Get-NetFirewallRule -Direction Inbound -Action Allow -Enabled True | Where-Object { $_.DisplayName -like 'Tavolen*' -or $_.DisplayName -like 'ovo-server*' })) {
  $prof = [string]$r.Profile
  if ($prof -ne 'Any' -and $prof -notlike "*$cat*") { continue }
  $pf = $r | Get-NetFirewallPortFilter
  $af = $r | Get-NetFirewallApplicationFilter
  if (($pf.LocalPort -contains ')";
// The head stops just after an opening quote and this part starts with the closing one, so port
// 7443 reads -contains '7443' in the joined text. Both strings must keep that seam when edited.
const char* kCheckScriptTail =
    R"(') -or ($af.Program -like '*ovo-server*')) { $ok = $true; break }
}
[pscustomobject]@{ category = $cat; interface = $ifc; allowed = $ok } | ConvertTo-Json -Compress)";

std::string check_script(const std::string& port) {
  return std::string(kCheckScriptHead) + port + kCheckScriptTail;
}

std::vector<std::string> powershell_args(const std::string& command) {
  return {"-NoProfile", "-NonInteractive", "-Command", command};
}

std::optional<CommandReply> call(std::string_view name, const json& args) {
  return dispatch_system_command(name, args);
}

TEST(CheckLanNetwork, RunsTheCheckScriptWithThePort) {
  StandIn powershell("powershell.exe");
  powershell.prints(R"({"category":"Private","interface":"Wi-Fi","allowed":true})");
  for (int port : {0, 7443, 65535}) {
    auto reply = call("check_lan_network", {{"port", port}});
    ASSERT_TRUE(reply && reply->ok) << (reply ? reply->error : "unhandled");
    EXPECT_EQ(powershell.args(), powershell_args(check_script(std::to_string(port))));
  }
  // 13 lines, line feeds only, none after the last.
  auto script = powershell.args().at(3);
  EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 12);
  EXPECT_EQ(script.find('\r'), std::string::npos);
  EXPECT_NE(script.back(), '\n');
}

// Neither a non-zero exit code nor text on standard error spoils a reading as long as standard
// output holds one JSON value. Each member is judged alone: 5, null and "yes" have the wrong
// types, so they fall back to Unknown, an empty interface and false. An array or a bare string is
// valid JSON without members and gives all three defaults.
TEST(CheckLanNetwork, ReadsTheStateFromStandardOutputOnly) {
  struct Case {
    std::string out, err;
    int exit_code;
    std::string answer;
  } cases[] = {
      {R"({"category":"Private","interface":"Wi-Fi","allowed":true})", "", 0,
       R"({"category":"Private","interface":"Wi-Fi","allowed":true})"},
      // member order is fixed whatever order the script printed
      {"\r\n  {\"allowed\":false,\"interface\":\"Ethernet 2\",\"category\":\"Public\"}\r\n\n", "", 0,
       R"({"category":"Public","interface":"Ethernet 2","allowed":false})"},
      {R"({"category":"DomainAuthenticated"})", "warning\n", 1,
       R"({"category":"DomainAuthenticated","interface":"","allowed":false})"},
      {R"({"category":5,"interface":null,"allowed":"yes"})", "", 0,
       R"({"category":"Unknown","interface":"","allowed":false})"},
      {"[1,2,3]", "", 0, R"({"category":"Unknown","interface":"","allowed":false})"},
      {"\"Private\"", "", 0, R"({"category":"Unknown","interface":"","allowed":false})"},
      // an invalid byte becomes U+FFFD instead of failing the reading
      {"{\"category\":\"Pri\xFFvate\",\"interface\":\"x\",\"allowed\":true}", "", 0,
       "{\"category\":\"Pri\xEF\xBF\xBDvate\",\"interface\":\"x\",\"allowed\":true}"},
      // Unicode white space around the value is trimmed too
      {"\xC2\xA0{\"allowed\":true}\xE3\x80\x80", "", 0,
       R"({"category":"Unknown","interface":"","allowed":true})"},
  };
  StandIn powershell("powershell.exe");
  for (const auto& c : cases) {
    powershell.prints(c.out, c.err);
    powershell.exits_with(c.exit_code);
    auto reply = check_lan_network(7443);
    ASSERT_TRUE(reply.ok) << c.out << " -> " << reply.error;
    // Comparing the dumped text checks member order as well as values. An nlohmann object with its
    // default sorted keys would put allowed first, so the reply has to keep insertion order.
    EXPECT_EQ(reply.value.dump(), c.answer) << c.out;
  }
}

TEST(CheckLanNetwork, OutputThatIsNotOneJsonValueIsRefused) {
  StandIn powershell("powershell.exe");
  powershell.prints("");
  auto reply = check_lan_network(7443);
  ASSERT_FALSE(reply.ok);
  EXPECT_EQ(reply.error,
            "could not read the network state: parse error at line 1, column 1: syntax error while "
            "parsing value - unexpected end of input; expected '[', '{', or a literal");

  // White space alone is trimmed to nothing, a log line is no JSON, and the last two hold a valid
  // object followed by more text, which must not pass as a reading of the first object.
  for (std::string out : {"   \n", "WARNING: not json", "{\"category\":\"Private\"} extra",
                          "{\"category\":\"Private\"}\n{}"}) {
    powershell.prints(out);
    reply = check_lan_network(7443);
    EXPECT_FALSE(reply.ok) << out;
    EXPECT_EQ(reply.error.rfind("could not read the network state: parse error", 0), 0u)
        << reply.error;
  }
}

// 1023 is the highest port refused and 1024, in the next test, the lowest accepted. The reply is
// present with ok false: the command was recognised and its argument turned down before a process
// started.
TEST(AllowLanPort, RefusesPortsBelow1024WithoutRunningAnything) {
  StandIn powershell("powershell.exe");
  for (int port : {0, 80, 1023}) {
    auto reply = call("allow_lan_port", {{"port", port}});
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->error, "invalid port");
  }
  EXPECT_EQ(powershell.calls(), 0);
}

// The old rule is deleted and the new one added in one cmd line, so one elevation serves both. A
// single & runs the second netsh whatever the first returned; with && the first use, when there is
// no rule to delete, would not add one. netsh adds a second rule under an existing name instead of
// replacing it, hence the delete. The port is part of the rule name, so 1024 and 65535 get rules
// of their own.
TEST(AllowLanPort, ReplacesTheRuleThroughAnElevatedCmd) {
  StandIn powershell("powershell.exe");
  for (int port : {1024, 65535}) {
    auto reply = call("allow_lan_port", {{"port", port}});
    ASSERT_TRUE(reply && reply->ok) << (reply ? reply->error : "unhandled");
    EXPECT_TRUE(reply->value.is_null());
    const std::string p = std::to_string(port);
    EXPECT_EQ(powershell.args(),
              powershell_args("Start-Process -FilePath cmd.exe -ArgumentList '/c netsh advfirewall "
                              "firewall delete rule name=\"Tavolen Wi-Fi (TCP " + p +
                              ")\" & netsh advfirewall firewall add rule name=\"Tavolen Wi-Fi (TCP " +
                              p + ")\" dir=in action=allow protocol=TCP localport=" + p +
                              " profile=private' -Verb RunAs -WindowStyle Hidden -Wait"));
  }
  EXPECT_EQ(powershell.calls(), 2);
}

// Length of the single quote at `at` (any of the five PowerShell knows), or 0.
std::size_t single_quote_at(std::string_view text, std::size_t at) {
  if (at < text.size() && text[at] == '\'') return 1;
  for (const char* quote : {"\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9A", "\xE2\x80\x9B"})
    if (text.substr(at).starts_with(quote)) return 3;
  return 0;
}

// PowerShell's tokenizer on a single-quoted string that starts at `at`: any
// of the five single quotes opens and ends it, and two in a row stand for
// the second. The string's value and the index after it.
std::optional<std::pair<std::string, std::size_t>> read_single_quoted(std::string_view text, std::size_t at) {
  std::size_t n = single_quote_at(text, at);
  if (n == 0) return std::nullopt;
  std::string value;
  // For 'a''b' x the a is copied, the pair at index 2 adds one quote and moves on to index 4, the
  // b is copied, and the quote at index 5 has no partner, so the result is a'b with index 6.
  for (at += n; at < text.size();) {
    n = single_quote_at(text, at);
    if (n == 0) {
      value += text[at++];
      continue;
    }
    const std::size_t next = single_quote_at(text, at + n);
    if (next == 0) return std::make_pair(value, at + n);
    value.append(text.substr(at + n, next));
    at += n + next;
  }
  return std::nullopt;  // never closed
}

// The -ArgumentList text of the command run_elevated gave PowerShell, when
// the command is exactly the Start-Process line for `program`.
std::optional<std::string> elevated_argument_text(const std::vector<std::string>& args, const std::string& program) {
  if (args.size() != 4) return std::nullopt;
  const std::string& command = args[3];
  const std::string head = "Start-Process -FilePath " + program + " -ArgumentList ";
  if (!command.starts_with(head)) return std::nullopt;
  const auto read = read_single_quoted(command, head.size());
  // The string must close exactly where the fixed tail begins. A quote that ended it early would
  // leave other text in front of -Verb, and the answer would be empty instead of a shortened
  // argument.
  if (!read || command.substr(read->second) != " -Verb RunAs -WindowStyle Hidden -Wait") return std::nullopt;
  return read->first;
}

// What the elevated PowerShell runs, read from the command the stand-in
// received the way Windows reads it: PowerShell's single-quoted
// -ArgumentList string, the command-line split of the elevated
// powershell.exe, and its -Command words joined by single spaces.
std::optional<std::string> elevated_script(const std::vector<std::string>& args) {
  const auto text = elevated_argument_text(args, "powershell.exe");
  if (!text) return std::nullopt;
  const std::string& argument_text = *text;

  // The Windows command-line split (backslashes count only before a quote).
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (std::size_t k = 0; k < argument_text.size(); ++k) {
    const char c = argument_text[k];
    if (c == '\\') {
      std::size_t n = 0;
      while (k < argument_text.size() && argument_text[k] == '\\') ++n, ++k;
      // Backslashes in front of a quote count in pairs: three and a quote give one backslash and a
      // literal quote, two and a quote give one backslash and a quote that opens or closes
      // quoting. Here k rests on the quote and the loop's own step passes it.
      if (k < argument_text.size() && argument_text[k] == '"') {
        word.append(n / 2, '\\');
        if (n % 2 == 1) word += '"';
        else quoted = !quoted;
      } else {
        word.append(n, '\\');
        // The run ended on another character or at the end of the text; stepping back keeps the
        // loop's increment from skipping that character.
        --k;
      }
      in_word = true;
    } else if (c == '"') {
      if (quoted && k + 1 < argument_text.size() && argument_text[k + 1] == '"') {
        word += '"';
        ++k;
      } else {
        quoted = !quoted;
      }
      // Marks a word even when nothing is between the quotes, so "" yields an empty word.
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  if (words.size() < 4 || words[0] != "-NoProfile" || words[1] != "-NonInteractive" || words[2] != "-Command")
    return std::nullopt;
  std::string script = words[3];
  // A script passed without surrounding quotes would be split at its spaces and lose a double one
  // in this joining, which a name with two spaces in a row brings to light.
  for (std::size_t k = 4; k < words.size(); ++k) script += " " + words[k];
  return script;
}

// The names run from one character to the longest allowed, 64, and include ones that would act as
// PowerShell if they left their quotes: a parenthesised command and a parameter with a leading
// space. Reading the command back through the layers of quoting shows each name arriving
// unchanged.
TEST(MakeNetworkPrivate, EveryAllowedNameReachesTheElevatedScriptAsOneLiteral) {
  StandIn powershell("powershell.exe");
  for (const std::string& name : {std::string(64, 'a'), std::string("Ethernet (2) - Wi-Fi_5.0"), std::string("x"),
                                  std::string("Ethernet 2"), std::string("x (Stop-Computer -Force)"),
                                  std::string("two  spaces "), std::string(" -NetworkCategory Public")}) {
    auto reply = call("make_network_private", {{"interface", name}});
    ASSERT_TRUE(reply && reply->ok) << name << ": " << (reply ? reply->error : "unhandled");
    EXPECT_EQ(elevated_script(powershell.args()),
              "Set-NetConnectionProfile -InterfaceAlias '" + name + "' -NetworkCategory Private")
        << name << " in " << powershell.args().back();
  }
  EXPECT_EQ(powershell.calls(), 7);
}

// 65 characters is one too many, and an empty name is refused too. The apostrophe would end the
// single-quoted literal the name is placed in, and the double quote would disturb the command-line
// split.
TEST(MakeNetworkPrivate, RefusesNamesOutsideTheAllowedCharacters) {
  StandIn powershell("powershell.exe");
  for (const std::string& name :
       {std::string(65, 'a'), std::string(), std::string("Bob's Wi-Fi"), std::string("R\xC3\xA9seau"),
        std::string("Wi-Fi\"; Remove-Item x"), std::string("a$b"), std::string("tab\there")}) {
    auto reply = call("make_network_private", {{"interface", name}});
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok) << name;
    EXPECT_EQ(reply->error, "invalid network name") << name;
  }
  EXPECT_EQ(powershell.calls(), 0);
}

TEST(RunElevated, DoublesSingleQuotesAndLeavesTheProgramNameAlone) {
  StandIn powershell("powershell.exe");
  auto outcome = run_elevated("cmd.exe", "/c echo 'it''s' & ver");
  ASSERT_EQ(std::get<bool>(outcome), true);
  EXPECT_EQ(powershell.args(),
            powershell_args("Start-Process -FilePath cmd.exe -ArgumentList '/c echo ''it''''s'' & "
                            "ver' -Verb RunAs -WindowStyle Hidden -Wait"));
  // The bool tells whether the exit code was 0; failing to start at all gives the string
  // alternative instead.
  powershell.exits_with(1);
  EXPECT_EQ(std::get<bool>(run_elevated("cmd.exe", "")), false);
}

// Whatever the argument text holds, PowerShell reads it back whole from the
// single-quoted string: no kind of single quote can end it early.
TEST(RunElevated, EveryKindOfSingleQuoteStaysInsideTheString) {
  StandIn powershell("powershell.exe");
  // Mixed kinds matter because PowerShell pairs any single quote with any other. In the second
  // text a typographic quote stands before an ASCII one, and both must be doubled: with only the
  // ASCII one doubled, the first two would pair up and the third would close the string.
  const std::string texts[] = {
      "\xE2\x80\x98; Start-Process calc ;",
      "/c echo \xE2\x80\x99' & ver",
      "\xE2\x80\x9A\xE2\x80\x9B''\xE2\x80\x98",
      "it's \xE2\x80\x98x\xE2\x80\x99",
      "\xE2\x80\x9B",
      "'",
      "\xE2\x80\x97\xE2\x80\x9C \xE2\x80\x9D",  // the neighbours are no single quotes
      "",
  };
  for (const auto& text : texts) {
    ASSERT_EQ(std::get<bool>(run_elevated("cmd.exe", text)), true);
    EXPECT_EQ(elevated_argument_text(powershell.args(), "cmd.exe"), text) << powershell.args().back();
  }
}

TEST(ElevatedCommands, ANonZeroExitMeansThePromptWasDeclined) {
  StandIn powershell("powershell.exe");
  for (int code : {1, 255}) {
    powershell.exits_with(code);
    auto reply = allow_lan_port(8080);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error,
              "Windows did not add the firewall rule (the administrator prompt may have been "
              "declined).");
    reply = make_network_private("Wi-Fi");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error,
              "Windows did not change the network (the administrator prompt may have been "
              "declined).");
  }
}

TEST(ElevatedCommands, WithoutPowerShellTheSystemTextIsTheAnswer) {
  test::EmptySearchPath nothing;
  const std::string missing = platform::os_error_text(2);  // ENOENT, ERROR_FILE_NOT_FOUND
  // The port and the name are valid, so each command gets as far as the launch, and the launch
  // error is passed on without the prefix or the sentence used for other failures.
  EXPECT_EQ(check_lan_network(7443).error, missing);
  EXPECT_EQ(allow_lan_port(7443).error, missing);
  EXPECT_EQ(make_network_private("Wi-Fi").error, missing);
  EXPECT_EQ(std::get<std::string>(run_elevated("cmd.exe", "/c ver")), missing);
}

}  // namespace
}  // namespace vendaro::app
