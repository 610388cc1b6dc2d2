#pragma once
// pairing.json in the data folder: the pairing with the main PC, the device
// token protected for this user on this PC.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pairing/main_pc_client.h"
#include "pairing/paired_main_pc.h"
#include "pairing/pairing.h"

namespace vendaro::pairing {

// Writes pairing.tmp, flushes it and moves it over pairing.json. The error
// sentence on failure.
std::optional<std::string> save_pairing(const std::filesystem::path& data_dir, const Pairing& pairing);

// The device token that tokenProtected of pairing.json holds (hexadecimal
// digits of the protected bytes), when this user on this PC protected it and
// it is non-empty UTF-8.
std::optional<std::string> open_device_token(std::string_view token_protected);

// The most pairing.json is read to: far beyond any real hosts list.
inline constexpr std::size_t MAX_PAIRING_FILE_BYTES = 1 << 20;

// The stored pairing with its pinned client; null on any failure (silent),
// as for anything but a regular file of at most MAX_PAIRING_FILE_BYTES.
std::shared_ptr<PairedMainPc> load_pairing(const std::filesystem::path& data_dir, const ClientHosts& hosts = {});

// Deletes pairing.json (read-only or not). The error sentence when a file
// that is there stays (immutable, on a read-only disk, held by another
// program); a missing file is no failure.
std::optional<std::string> remove_pairing_file(const std::filesystem::path& data_dir);

// The file's bytes for a record (tokenProtected as given).
std::string serialize_pairing(const Pairing& pairing);
// The record a file holds under the strict reading rules (the device token
// still protected), or nothing.
std::optional<Pairing> parse_pairing_file(std::string_view bytes);

}  // namespace vendaro::pairing
