#pragma once
// The station's record of money still owed, changed one request at a time:
// each change reads owed.json afresh, applies itself and has the whole
// record on disk before it answers. The calls block (they flush to disk):
// run them on the relay's blocking pool.
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "owed/owed_file.h"

namespace vendaro::owed {

struct Failure {
  enum class Kind {
    refused,     // the change is not allowed (the record is full)
    unreadable,  // owed.json is there but cannot be read or understood
    unsaved,     // the save failed; owed.json is as it was
  };
  Kind kind;
  std::string message;  // a finished sentence
};

// The record as it now stands on disk, or why not.
using Outcome = std::variant<Entries, Failure>;

class OwedRecord {
 public:
  explicit OwedRecord(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

  Outcome read() const;
  // Replaces the entry with the same id where it stands, or appends it. The
  // entry is one entry_fault accepts.
  Outcome put(nlohmann::json entry);
  // Removes the entry with that id; without one nothing is written.
  Outcome remove(std::string_view id);

 private:
  Outcome load() const;
  Outcome save(Entries entries);

  const std::filesystem::path data_dir_;
  mutable std::mutex mutex_;  // one change at a time, each on the result of the last
};

}  // namespace vendaro::owed
