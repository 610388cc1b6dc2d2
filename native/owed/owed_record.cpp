#include "owed/owed_record.h"

#include <algorithm>

namespace vendaro::owed {

namespace {

Failure failure(Failure::Kind kind, std::string message) { return Failure{kind, std::move(message)}; }

}  // namespace

Outcome OwedRecord::load() const {
  auto loaded = load_owed_file(data_dir_);
  // Read as empty, a record that is there would be overwritten by the next
  // change and money still owed forgotten.
  if (auto* why = std::get_if<std::string>(&loaded))
    return failure(Failure::Kind::unreadable,
                   "The station's record of money still owed could not be read: " + *why + ".");
  return std::get<Entries>(std::move(loaded));
}

Outcome OwedRecord::save(Entries entries) {
  // No larger than MAX_FILE_BYTES: the entries are at most 200 of at most
  // MAX_ENTRY_BYTES each, written as they were measured.
  const std::string bytes = owed_file_text(entries);
  if (auto error = save_owed_file(data_dir_, bytes))
    return failure(Failure::Kind::unsaved, "Could not save the station's record of money still owed: " + *error + ".");
  return entries;
}

Outcome OwedRecord::read() const {
  std::lock_guard lock(mutex_);
  return load();
}

Outcome OwedRecord::put(nlohmann::json entry) {
  std::lock_guard lock(mutex_);
  auto loaded = load();
  if (std::holds_alternative<Failure>(loaded)) return loaded;
  auto entries = std::get<Entries>(std::move(loaded));
  const std::string& id = entry_id(entry);
  auto same = std::find_if(entries.begin(), entries.end(), [&](const auto& kept) { return entry_id(kept) == id; });
  if (same != entries.end()) {
    *same = std::move(entry);
  } else if (entries.size() >= MAX_ENTRIES) {
    return failure(Failure::Kind::refused,
                   "The station's record is full: it holds " + std::to_string(MAX_ENTRIES) + " entries.");
  } else {
    entries.push_back(std::move(entry));
  }
  return save(std::move(entries));
}

Outcome OwedRecord::remove(std::string_view id) {
  std::lock_guard lock(mutex_);
  auto loaded = load();
  if (std::holds_alternative<Failure>(loaded)) return loaded;
  auto entries = std::get<Entries>(std::move(loaded));
  auto same = std::find_if(entries.begin(), entries.end(), [&](const auto& kept) { return entry_id(kept) == id; });
  if (same == entries.end()) return entries;
  entries.erase(same);
  return save(std::move(entries));
}

}  // namespace vendaro::owed
