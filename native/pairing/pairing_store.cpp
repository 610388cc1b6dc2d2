/*
 * Keeps the pairing in pairing.json, with the device token on disk only in protected form. Saving
 * protects the token, puts its hex digits into a copy of the record, serializes that and replaces
 * the file as a whole. Loading goes the other way: a bounded read, a strict parse, recovery of the
 * token, then a client pinned to the stored fingerprint. Functions that can fail while writing
 * return the error sentence, so an empty optional means success there, while in the reading
 * functions it means failure.
 */
#include "pairing/pairing_store.h"

#include <nlohmann/json.hpp>
#include <set>

#include "pairing/main_pc_client.h"
#include "platform/data_protection.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/read_file.h"
#include "text/hex.h"
#include "text/utf8.h"

namespace vendaro::pairing {

namespace {

using nlohmann::json;

// Gives the text as a JSON string with its quotes and escapes, so a name such as A"B is written
// "A\"B". Invalid UTF-8 is replaced rather than thrown on.
std::string quoted(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

#ifdef _WIN32
constexpr const char* DEVICE_KEY_NOT_PROTECTED = "Windows could not protect the device key";
#else
constexpr const char* DEVICE_KEY_NOT_PROTECTED = "Linux could not protect the device key";
#endif

}  // namespace

// Written by hand to fix the member order, as nlohmann's default object type sorts its keys.
// deviceToken is deliberately not a member of the output. A member renamed here must be renamed in
// parse_pairing_file too.
std::string serialize_pairing(const Pairing& p) {
  std::string out = "{\n  \"hosts\": ";
  if (p.hosts.empty()) {
    out += "[]";
  } else {
    out += "[\n";
    for (size_t i = 0; i < p.hosts.size(); ++i) {
      out += "    " + quoted(p.hosts[i]);
      // With two hosts, the first line ends in a comma (1 < 2) and the second does not (2 < 2 is
      // false), as JSON allows no trailing comma.
      out += i + 1 < p.hosts.size() ? ",\n" : "\n";
    }
    out += "  ]";
  }
  out += ",\n  \"port\": " + std::to_string(p.port);
  out += ",\n  \"fingerprint\": " + quoted(p.fingerprint);
  out += ",\n  \"deviceId\": " + quoted(p.deviceId);
  out += ",\n  \"kind\": " + quoted(p.kind);
  out += ",\n  \"name\": " + quoted(p.name);
  out += ",\n  \"restaurantName\": " + quoted(p.restaurantName);
  out += ",\n  \"tokenProtected\": " + quoted(p.tokenProtected);
  out += "\n}";
  return out;
}

std::optional<Pairing> parse_pairing_file(std::string_view bytes) {
  // The JSON reader would skip a byte-order mark; the file format has none.
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // It would also stop at a NUL byte as at the end, and JSON has no place
  // for one: the text after it would go unseen.
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  // The parser would silently keep one of two equal keys, so the callback notes repeats itself.
  // Depth 1 means the members of the outermost object; repeats in nested objects are not counted.
  bool duplicate = false;
  std::set<std::string> top_keys;
  const json::parser_callback_t note_keys = [&](int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::key && depth == 1 && !top_keys.insert(parsed.get<std::string>()).second)
      duplicate = true;
    // Returning false would drop the element from the document.
    return true;
  };
  json doc;
  try {
    // The last two arguments make syntax errors throw and make comments a syntax error.
    doc = json::parse(bytes.begin(), bytes.end(), note_keys, true, false);
  } catch (const json::exception&) {
    return std::nullopt;
  }
  if (duplicate || !doc.is_object()) return std::nullopt;

  Pairing p;
  // A missing optional member passes and leaves the field as it was, but one of the wrong type
  // fails even when optional.
  const auto text = [&](const char* key, std::string& into, bool required) {
    const auto it = doc.find(key);
    if (it == doc.end()) return !required;
    if (!it->is_string()) return false;
    into = it->get<std::string>();
    return true;
  };
  const auto hosts = doc.find("hosts");
  if (hosts == doc.end() || !hosts->is_array()) return std::nullopt;
  for (const auto& host : *hosts) {
    if (!host.is_string()) return std::nullopt;
    p.hosts.push_back(host.get<std::string>());
  }
  const auto port = doc.find("port");
  // Fractions and exponents are refused even when whole, so 80.0 is no port. The parser stores 80
  // as unsigned and -1 as signed, hence the two branches: 70000 fails in the first, -1 in the
  // second, and 0 is accepted.
  if (port == doc.end() || !port->is_number_integer()) return std::nullopt;
  if (port->is_number_unsigned()) {
    const auto value = port->get<std::uint64_t>();
    if (value > 65535) return std::nullopt;
    p.port = static_cast<std::uint16_t>(value);
  } else {
    const auto value = port->get<std::int64_t>();
    if (value < 0 || value > 65535) return std::nullopt;
    p.port = static_cast<std::uint16_t>(value);
  }
  // Only tokenProtected may be missing. Members with other names are ignored.
  if (!text("fingerprint", p.fingerprint, true) || !text("deviceId", p.deviceId, true) ||
      !text("kind", p.kind, true) || !text("name", p.name, true) ||
      !text("restaurantName", p.restaurantName, true) || !text("tokenProtected", p.tokenProtected, false))
    return std::nullopt;
  return p;
}

std::optional<std::string> save_pairing(const std::filesystem::path& data_dir, const Pairing& pairing) {
  if (auto error = platform::make_private_folder(data_dir)) return error;

  // The protected token goes into a copy, so the caller's record keeps the tokenProtected it had.
  Pairing copy = clone_pairing(pairing);
  const auto sealed = platform::protect_data(copy.deviceToken);
  if (!sealed) return DEVICE_KEY_NOT_PROTECTED;
  copy.tokenProtected = text::lower_hex(*sealed);
  const std::string bytes = serialize_pairing(copy);

  // After a power cut pairing.json is either the old file or the whole new
  // one, never empty.
  return platform::replace_file(data_dir / "pairing.json", data_dir / "pairing.tmp", bytes, 0600);
}

std::optional<std::string> open_device_token(std::string_view token_protected) {
  const auto sealed = text::parse_hex(token_protected);
  if (!sealed || sealed->size() > 0xffffffffu) return std::nullopt;
  auto token = platform::unprotect_data(*sealed);
  if (!token || token->empty() || !text::is_valid_utf8(*token)) return std::nullopt;
  return token;
}

std::shared_ptr<PairedMainPc> load_pairing(const std::filesystem::path& data_dir, const ClientHosts& hosts) {
  const auto bytes = platform::read_regular_file(data_dir / "pairing.json", MAX_PAIRING_FILE_BYTES);
  if (!bytes) return nullptr;

  auto record = parse_pairing_file(*bytes);
  // An empty hosts list parses, but a pairing without an address is not loaded.
  if (!record || record->hosts.empty()) return nullptr;
  auto token = open_device_token(record->tokenProtected);
  if (!token) return nullptr;
  record->deviceToken = std::move(*token);

  auto client = build_main_pc_client(record->fingerprint, {}, hosts);
  auto* built = std::get_if<std::shared_ptr<MainPcClient>>(&client);
  if (built == nullptr) return nullptr;
  auto paired = std::make_shared<PairedMainPc>();
  // Moved from only now, because the client above was built from the record's fingerprint.
  paired->pairing = std::move(*record);
  paired->client = std::move(*built);
  return paired;
}

std::optional<std::string> remove_pairing_file(const std::filesystem::path& data_dir) {
  // Unlinking needs no write permission on the file itself, so a read-only
  // pairing.json goes as well. A file that is not there (nor its folder) is
  // as good as removed.
  std::error_code ec;
  // The error_code overload reports failures through ec instead of throwing.
  std::filesystem::remove(data_dir / "pairing.json", ec);
  if (!ec || ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return std::nullopt;
  return platform::os_error_text(ec);
}

}  // namespace vendaro::pairing
