// owed.json as read before every change of the station's record of money
// still owed, and the same bytes as a PUT body whose entry is checked: a
// record it reads is one it would write and reads back the same, no larger
// than the reader reads and no longer once anything but white space follows
// it, and an entry it keeps reads back unchanged from the file it is saved in.
#include <set>
#include <string>
#include <variant>

#include "fuzz_support.h"
#include "owed/owed_file.h"
#include "relay/http/json_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vendaro::owed;
  const auto text = vendaro::fuzz::as_text(data, size);

  const auto read = entries_from_file_bytes(text);
  if (const auto* entries = std::get_if<Entries>(&read)) {
    FUZZ_CHECK(entries->size() <= MAX_ENTRIES);
    std::set<std::string> ids;
    for (const auto& entry : *entries) {
      FUZZ_CHECK(!entry_fault(entry));
      FUZZ_CHECK(ids.insert(entry_id(entry)).second);
    }
    FUZZ_CHECK(entries_from_file_bytes(owed_file_text(*entries)) == read);
    FUZZ_CHECK(owed_file_text(*entries).size() <= MAX_FILE_BYTES);
    // Whole only with nothing but white space after the value.
    FUZZ_CHECK(text.find('\0') == std::string_view::npos);
    FUZZ_CHECK(std::holds_alternative<std::string>(entries_from_file_bytes(std::string(text) + '\0' + "{{{")));
    FUZZ_CHECK(std::holds_alternative<std::string>(entries_from_file_bytes(std::string(text) + " x")));
  } else {
    FUZZ_CHECK(!std::get<std::string>(read).empty());
  }

  const auto body = vendaro::relay::http::parse_json_body(text);
  if (!body.value || !body.value->is_object()) return 0;
  const auto entry = body.value->find("entry");
  if (entry == body.value->end()) return 0;
  if (const auto fault = entry_fault(*entry)) {
    FUZZ_CHECK(fault->starts_with("An entry of the station's record ") && fault->ends_with("."));
    return 0;
  }
  FUZZ_CHECK(is_entry_id(entry_id(*entry)));
  FUZZ_CHECK(entry->dump().size() <= MAX_ENTRY_BYTES);
  const auto saved = entries_from_file_bytes(owed_file_text({*entry}));
  FUZZ_CHECK(std::holds_alternative<Entries>(saved));
  FUZZ_CHECK(std::get<Entries>(saved) == Entries{*entry});
  return 0;
}
