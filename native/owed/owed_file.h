#pragma once
// owed.json in the data folder: what this station still owes in money
// (payments whose outcome is unknown, UPI QRs still live, money to give
// back), kept for the interface as a list of entries only it understands.
// The relay knows an entry by its id and keeps the rest as given.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "text/json_value.h"

namespace vendaro::owed {

inline constexpr std::size_t MAX_ENTRIES = 200;
inline constexpr std::size_t MAX_ENTRY_BYTES = 16384;  // compact JSON
inline constexpr std::size_t MAX_ID_LENGTH = 100;
// The file holds an entry two levels down, and its reader takes no deeper
// nesting than any other JSON reader here.
inline constexpr int MAX_ENTRY_DEPTH = text::MAX_JSON_DEPTH - 2;
// The largest record there can be, as owed_file_text writes it: 200 entries
// of 16 KiB, the commas between them and {"entries":[]} around them. A file
// any larger is no record of ours and is refused before it is parsed.
inline constexpr std::size_t MAX_FILE_BYTES =
    sizeof(R"({"entries":[]})") - 1 + MAX_ENTRIES * MAX_ENTRY_BYTES + (MAX_ENTRIES - 1);

using Entries = std::vector<nlohmann::json>;

// 1 to 100 of A-Z a-z 0-9 . _ : -
bool is_entry_id(std::string_view id);

// Why the record cannot keep this entry, as the sentence shown to the
// cashier; nothing when it can.
std::optional<std::string> entry_fault(const nlohmann::json& entry);

// entry_fault's sentence for an entry without a valid id.
std::string entry_id_fault();

// The id of an entry entry_fault accepted.
const std::string& entry_id(const nlohmann::json& entry);

// {"entries":[...]} without indentation (an entry nested deep would grow
// with it many times over), no final line end.
std::string owed_file_text(const Entries& entries);

// The entries of the file's bytes, or why they are not a record this relay
// wrote: not JSON, another shape, an entry it would not keep, an id twice,
// more than 200 entries.
std::variant<Entries, std::string> entries_from_file_bytes(std::string_view bytes);

// The stored entries; none when there is no file. A file that is there but
// cannot be read or understood gives the reason instead, never an empty list:
// so does a link in its place that leads nowhere, a data folder (or a folder
// above it) that is such a link, and a file larger than any record can be.
std::variant<Entries, std::string> load_owed_file(const std::filesystem::path& data_dir);

// Replaces owed.json with these bytes through owed.tmp (flushed to disk,
// renamed over it, the folder flushed). The operating system's error text on
// failure, with no owed.tmp left and owed.json as it was; once renamed over
// it the record is saved (platform::replace_file).
std::optional<std::string> save_owed_file(const std::filesystem::path& data_dir, std::string_view bytes);

}  // namespace vendaro::owed
