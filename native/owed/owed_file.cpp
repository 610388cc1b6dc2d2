#include "owed/owed_file.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <system_error>

#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/read_file.h"
#include "relay/http/json_body.h"

namespace vendaro::owed {

namespace {

constexpr const char* OWED_FILE = "owed.json";
constexpr const char* OWED_TEMP = "owed.tmp";

enum class Fault { not_object, id, too_deep, too_large };

// Containers nesting in `value`, itself included.
int nesting(const nlohmann::json& value) {
  if (!value.is_structured()) return 0;
  int deepest = 0;
  for (const auto& member : value) deepest = std::max(deepest, nesting(member));
  return deepest + 1;
}

std::string compact(const nlohmann::json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

std::optional<Fault> find_fault(const nlohmann::json& entry) {
  if (!entry.is_object()) return Fault::not_object;
  auto id = entry.find("id");
  if (id == entry.end() || !id->is_string() || !is_entry_id(id->get_ref<const std::string&>())) return Fault::id;
  if (nesting(entry) > MAX_ENTRY_DEPTH) return Fault::too_deep;
  if (compact(entry).size() > MAX_ENTRY_BYTES) return Fault::too_large;
  return std::nullopt;
}

std::string sentence(Fault fault) {
  switch (fault) {
    case Fault::not_object: return "An entry of the station's record must be a JSON object.";
    case Fault::id:
      return "An entry of the station's record needs an id of 1 to " + std::to_string(MAX_ID_LENGTH) +
             " letters, digits, dots, colons, underscores or hyphens.";
    case Fault::too_deep:
      return "An entry of the station's record may be nested at most " + std::to_string(MAX_ENTRY_DEPTH) +
             " levels deep.";
    case Fault::too_large:
      return "An entry of the station's record may hold at most " + std::to_string(MAX_ENTRY_BYTES) + " bytes.";
  }
  return {};
}

// What is wrong with the file's entry number `place` (from 1).
std::string file_reason(Fault fault, std::size_t place) {
  const std::string entry = "entry " + std::to_string(place);
  switch (fault) {
    case Fault::not_object: return entry + " is not an object";
    case Fault::id: return entry + " has no valid id";
    case Fault::too_deep: return entry + " is nested more than " + std::to_string(MAX_ENTRY_DEPTH) + " levels deep";
    case Fault::too_large: return entry + " holds more than " + std::to_string(MAX_ENTRY_BYTES) + " bytes";
  }
  return entry;
}

// nlohmann's descriptions start with "[json.exception.parse_error.101] " and
// may end with the token last read, which can be a whole long text of the
// file: the place and the kind of fault are kept.
std::string parse_fault(std::string description) {
  if (description.starts_with("[json.exception.")) {
    auto end = description.find("] ");
    if (end != std::string::npos) description.erase(0, end + 2);
  }
  auto token = description.find("; last read: ");
  if (token != std::string::npos) description.erase(token);
  return description;
}

// The folder the file is kept in, or one above it, reached through a link
// that leads nowhere: the record may be on storage not there yet. A folder
// simply not made yet is no such thing: nothing is kept under it.
std::optional<std::error_code> dead_link_on_the_way(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  fs::path on_the_way;
  for (const auto& part : file.parent_path()) {
    on_the_way /= part;
    std::error_code ec;
    const auto own = fs::symlink_status(on_the_way, ec);
    if (own.type() == fs::file_type::not_found) return std::nullopt;
    if (own.type() != fs::file_type::symlink) continue;
    if (fs::status(on_the_way, ec).type() == fs::file_type::not_found) return ec;
  }
  return std::nullopt;
}

}  // namespace

bool is_entry_id(std::string_view id) {
  if (id.empty() || id.size() > MAX_ID_LENGTH) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == ':' || c == '-';
  });
}

std::optional<std::string> entry_fault(const nlohmann::json& entry) {
  if (auto fault = find_fault(entry)) return sentence(*fault);
  return std::nullopt;
}

std::string entry_id_fault() { return sentence(Fault::id); }

const std::string& entry_id(const nlohmann::json& entry) { return entry.at("id").get_ref<const std::string&>(); }

std::string owed_file_text(const Entries& entries) {
  return compact(nlohmann::json{{"entries", entries}});
}

std::variant<Entries, std::string> entries_from_file_bytes(std::string_view bytes) {
  // The JSON reader would skip a byte-order mark; the file format has none.
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::string("it begins with a byte-order mark");
  std::string description;
  auto value = relay::http::parse_json_strict(bytes, &description);
  if (!value) return "it is not valid JSON (" + parse_fault(std::move(description)) + ")";
  auto list = value->is_object() && value->size() == 1 ? value->find("entries") : value->end();
  if (list == value->end() || !list->is_array()) return std::string(R"(it does not have the shape {"entries": [...]})");
  if (list->size() > MAX_ENTRIES) return "it holds more than " + std::to_string(MAX_ENTRIES) + " entries";
  std::set<std::string> ids;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const auto& entry = (*list)[i];
    if (auto fault = find_fault(entry)) return file_reason(*fault, i + 1);
    if (!ids.insert(entry_id(entry)).second) return "two entries have the id `" + entry_id(entry) + "`";
  }
  auto& array = list->get_ref<nlohmann::json::array_t&>();
  return Entries(std::make_move_iterator(array.begin()), std::make_move_iterator(array.end()));
}

std::variant<Entries, std::string> load_owed_file(const std::filesystem::path& data_dir) {
  const auto file = data_dir / OWED_FILE;
  std::error_code ec;
  auto bytes = platform::read_regular_file(file, MAX_FILE_BYTES, platform::Links::follow, &ec);
  if (bytes) return entries_from_file_bytes(*bytes);
  if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) {
    // No file yet, nor a data folder (or a file in its place, where no
    // record can be either): nothing is owed. A link that leads nowhere, in
    // the file's place or in its folder's, is something else: the record may
    // be on storage not there yet.
    if (!platform::nothing_named(file)) return "it is a link that leads to no file (" + platform::os_error_text(ec) + ")";
    if (auto dead = dead_link_on_the_way(file))
      return "its folder is reached through a link that leads nowhere (" + platform::os_error_text(*dead) + ")";
    return Entries{};
  }
  if (ec == std::errc::file_too_large)
    return "it is larger than any record can be (more than " + std::to_string(MAX_FILE_BYTES) + " bytes)";
  return platform::os_error_text(ec);
}

std::optional<std::string> save_owed_file(const std::filesystem::path& data_dir, std::string_view bytes) {
  if (auto error = platform::make_private_folder(data_dir)) return error;
  // After a power cut owed.json is the old record or the whole new one,
  // never a short one.
  return platform::replace_file(data_dir / OWED_FILE, data_dir / OWED_TEMP, bytes, 0600);
}

}  // namespace vendaro::owed
