#pragma once
// Whole-file writes for the program's files and reports.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vendaro::platform {

enum class Durability {
  ordinary,
  synced,  // on disk before the call returns (ahead of a rename over the target)
};

// Creates or truncates `path` and writes `bytes` as the whole file. New files
// get `mode` (less the umask; ignored on Windows). The operating system's
// error text on failure.
std::optional<std::string> write_whole_file(const std::filesystem::path& path, std::string_view bytes,
                                            Durability durability = Durability::ordinary, unsigned mode = 0666);

// Like write_whole_file, for a temporary file beside its target: whatever is
// at `path` is removed first and the file is made anew, so a link or a file
// someone else put there never receives the bytes. A write that fails
// removes the file it made: a part of it would only take room on the disk.
std::optional<std::string> write_new_file(const std::filesystem::path& path, std::string_view bytes,
                                          Durability durability = Durability::ordinary, unsigned mode = 0666);

// Replaces `target` with `bytes` through `temp`, a file made anew beside it
// (as write_new_file): the bytes are on disk before the move over the
// target, and the move is flushed to disk before the call returns. The
// operating system's error text on failure; `temp` is then gone and `target`
// as it was. Once the move is made the save is done, whatever its flush
// says: the new file is in place and read from then on (a flush that fails
// leaves it there, its durability not confirmed).
std::optional<std::string> replace_file(const std::filesystem::path& target, const std::filesystem::path& temp,
                                        std::string_view bytes, unsigned mode = 0666);

// Makes `folder` (and its missing parents) for this user alone, and refuses
// with "Permission denied" a folder, or a link to one, that another user
// owns: whoever made it first could read or redirect what is saved there.
// A folder of this user's that others may enter is closed to them.
std::optional<std::string> make_private_folder(const std::filesystem::path& folder);

}  // namespace vendaro::platform
