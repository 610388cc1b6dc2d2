#include <filesystem>
#include <string>
#include <string_view>

#include "app/commands/system_commands.h"
#include "platform/files.h"
#include "text/letter_case.h"

namespace vendaro::app {
namespace {

constexpr const char* kOnlyCsv = "Reports can only be saved as .csv files.";

#ifdef _WIN32
bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_absolute(std::string_view path) {
  auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // C:\report.csv
  if (path.size() >= 3 && is_letter(path[0]) && path[1] == ':' && is_separator(path[2])) return true;
  // \\?\C:\..., \\.\..., \\?\UNC\...
  if (path.size() >= 4 && path[0] == '\\' && path[1] == '\\' && (path[2] == '?' || path[2] == '.') &&
      path[3] == '\\')
    return true;
  // \\server\share[\...]
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    auto rest = path.substr(2);
    auto server_end = rest.find_first_of("\\/");
    if (server_end == 0 || server_end == std::string_view::npos) return false;
    return server_end + 1 < rest.size() && !is_separator(rest[server_end + 1]);
  }
  return false;
}

// \\server\share and \\?\C: name a place, not a file.
size_t prefix_length(std::string_view path) {
  if (path.size() < 2 || !is_separator(path[0]) || !is_separator(path[1])) return 0;
  size_t at = 2;
  for (int part = 0; part < 2; ++part) {
    size_t next = path.find_first_of("\\/", at);
    if (next == std::string_view::npos) return path.size();
    at = next + 1;
  }
  return at - 1;
}
#else
bool is_separator(char c) { return c == '/'; }
bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }
size_t prefix_length(std::string_view) { return 0; }
#endif

// The last component of the path, ignoring trailing separators; "." and ".."
// name no file.
std::string_view file_name(std::string_view path) {
  while (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
  size_t start = path.size();
  while (start > 0 && !is_separator(path[start - 1])) --start;
  if (start < prefix_length(path)) return {};
  auto name = path.substr(start);
#ifdef _WIN32
  // C:report.csv: the drive is not part of the name
  if (start == 0 && name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
#endif
  if (name == "." || name == "..") return {};
  return name;
}

bool has_csv_extension(std::string_view path) {
  auto name = file_name(path);
  auto dot = name.rfind('.');
  // No dot, or a name whose only dot leads it (".csv"), has no extension.
  if (dot == std::string_view::npos || dot == 0) return false;
  return text::equals_ignoring_ascii_case(name.substr(dot + 1), "csv");
}

}  // namespace

bool is_report_path(std::string_view path) {
  // The system would stop reading the path at a NUL: "x.txt\0.csv" names x.txt.
  return path.find('\0') == std::string_view::npos && has_csv_extension(path) && is_absolute(path);
}

CommandReply save_csv_file(const std::string& path, const std::string& contents) {
  if (!is_report_path(path)) return CommandReply::rejected(kOnlyCsv);
  if (auto error = platform::write_whole_file(std::filesystem::path(std::u8string(path.begin(), path.end())), contents))
    return CommandReply::rejected("Could not save the file: " + *error);
  return CommandReply::resolved();
}

}  // namespace vendaro::app
