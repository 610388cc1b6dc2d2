// owed.json's rules: which entries the record keeps, the file's layout, and
// which files are read as a record.
#include <string>
#include <variant>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "owed/owed_file.h"
#include "relay/http/json_body.h"

namespace vendaro::owed {
namespace {

using nlohmann::json;

// These sentences are compared whole with what entry_fault returns, so a change to a limit or to
// the wording in the code has to be made here as well.
const std::string NOT_OBJECT = "An entry of the station's record must be a JSON object.";
const std::string BAD_ID =
    "An entry of the station's record needs an id of 1 to 100 letters, digits, dots, colons, underscores or "
    "hyphens.";
const std::string TOO_LARGE = "An entry of the station's record may hold at most 16384 bytes.";
const std::string TOO_DEEP = "An entry of the station's record may be nested at most 126 levels deep.";

// {"id":<id>,"pad":"xxx…"} of exactly `bytes` bytes as compact JSON.
json entry_of_size(const std::string& id, std::size_t bytes) {
  // The first dump, with an empty pad, measures everything except the padding, and each 'x' then
  // adds exactly one byte. For id "big" the empty form is 21 bytes, so a size of 16384 needs 16363
  // of them. A size below the empty form would wrap around in the unsigned subtraction.
  json entry = {{"id", id}, {"pad", ""}};
  entry["pad"] = std::string(bytes - entry.dump().size(), 'x');
  return entry;
}

// An entry whose containers nest `levels` deep, itself included.
json entry_nested(std::size_t levels) {
  // The innermost list and the outer object are two of the levels, which is why the loop starts at
  // 2: for 126 it wraps 124 times, and 1 + 124 + 1 = 126. Nothing shallower than 2 can be made.
  json inner = json::array();
  for (std::size_t i = 2; i < levels; ++i) inner = json::array({inner});
  return {{"id", "deep"}, {"value", inner}};
}

// An empty fault means the entry is kept. Each limit is tried on both sides, 100 and 101 letters,
// 16384 and 16385 bytes, 126 and 127 levels, so moving one by a single step fails a row.
TEST(OwedEntry, IsKeptWithAnIdOfTheAllowedLettersWithinTheLimits) {
  struct Case {
    const char* what;
    json entry;
    std::optional<std::string> fault;
  } cases[] = {
      {"id alone", {{"id", "a"}}, std::nullopt},
      {"every allowed letter", {{"id", "AZaz09._:-"}}, std::nullopt},
      {"id of 100", {{"id", std::string(100, 'q')}}, std::nullopt},
      {"any other members", {{"id", "pay:1"}, {"amount", 1000.5}, {"who", {{"name", "Priya \u20b9"}}}}, std::nullopt},
      {"16384 bytes", entry_of_size("big", 16384), std::nullopt},
      {"126 levels", entry_nested(126), std::nullopt},
      {"array", json::array({{{"id", "a"}}}), NOT_OBJECT},
      {"text", "a", NOT_OBJECT},
      {"null", nullptr, NOT_OBJECT},
      {"no id", {{"ID", "a"}}, BAD_ID},
      {"id null", {{"id", nullptr}}, BAD_ID},
      {"id a number", {{"id", 7}}, BAD_ID},
      {"id empty", {{"id", ""}}, BAD_ID},
      {"id of 101", {{"id", std::string(101, 'q')}}, BAD_ID},
      {"id with a space", {{"id", "pay 1"}}, BAD_ID},
      {"id with a slash", {{"id", "pay/1"}}, BAD_ID},
      {"id with a plus", {{"id", "pay+1"}}, BAD_ID},
      {"id with a letter outside ASCII", {{"id", "pay\u00e91"}}, BAD_ID},
      {"16385 bytes", entry_of_size("big", 16385), TOO_LARGE},
      {"127 levels", entry_nested(127), TOO_DEEP},
  };
  for (const auto& c : cases) EXPECT_EQ(entry_fault(c.entry), c.fault) << c.what;
  // The same sentence can be had without an entry: the DELETE route has only an id from its query
  // to refuse, and its tests expect this text.
  EXPECT_EQ(entry_id_fault(), BAD_ID);
}

// An entry nested as deep as a request body may carry it would make a file
// the reader refuses, so the record would be stuck: the check keeps every
// accepted entry readable in the file.
TEST(OwedEntry, EveryEntryTheBodyReaderTakesAndTheCheckKeepsReadsBackFromTheFile) {
  // The body wraps the entry in one more object and the file wraps it in an object and a list. The
  // 126 levels thus become 127 in the body and 128 in the file; 127 become 128, which the body
  // reader still takes, and 129, which the file reader must refuse. The check has to agree with
  // the file reader on both.
  for (std::size_t levels : {126u, 127u}) {
    auto body = relay::http::parse_json_body(json{{"entry", entry_nested(levels)}}.dump());
    // This has to stop the test, because the next line looks into the parsed value; the entry is a
    // reference into body and lives only as long as it.
    ASSERT_TRUE(body.value) << levels;
    const auto& entry = body.value->at("entry");
    auto read = entries_from_file_bytes(owed_file_text({entry}));
    EXPECT_EQ(std::holds_alternative<Entries>(read), !entry_fault(entry)) << levels;
  }
}

// Without indentation: an entry nested deep would otherwise grow by its
// indentation on every line, far past what the record holds.
TEST(OwedFile, IsWrittenWithoutIndentation) {
  EXPECT_EQ(owed_file_text({}), R"({"entries":[]})");
  // Members come out sorted by name, because nlohmann's json keeps an object in a sorted map:
  // amount stands before id although id was given first. Text outside ASCII stays as UTF-8, and
  // only the quotes are escaped.
  EXPECT_EQ(owed_file_text({json{{"id", "qr-1"}, {"amount", 2258}, {"note", "\u20b9 \"x\""}}, json{{"id", "b"}}}),
            "{\"entries\":[{\"amount\":2258,\"id\":\"qr-1\",\"note\":\"\u20b9 \\\"x\\\"\"},{\"id\":\"b\"}]}");
}

// The largest record there can be is exactly the most the reader reads.
TEST(OwedFile, AFullRecordOfTheLargestEntriesIsTheLargestFileRead) {
  // 200 entries of 16384 bytes are 3276800, the 199 commas between them and the 14 bytes of
  // {"entries":[]} bring the file to 3277013. The padding shrinks as the id grows, so e0 and e199
  // weigh the same. A change to any of these limits must move MAX_FILE_BYTES with it.
  Entries entries;
  for (int i = 0; i < 200; ++i) entries.push_back(entry_of_size("e" + std::to_string(i), 16384));
  const std::string text = owed_file_text(entries);
  EXPECT_EQ(text.size(), MAX_FILE_BYTES);
  EXPECT_EQ(entries_from_file_bytes(text), (std::variant<Entries, std::string>(entries)));
}

// Reading gives either the entries or the reason as text. The routes put that reason between their
// own prefix and a full stop, so it starts in lower case and ends without one.
TEST(OwedFile, OnlyARecordThisRelayWritesIsRead) {
  const json a = {{"id", "a"}, {"amount", 1}};
  const json b = {{"id", "b"}, {"list", {1, 2.5, "x"}}};
  // The number of entries is a limit of its own: 201 of these tiny ones are nowhere near
  // MAX_FILE_BYTES and must still be refused.
  json full = json::array();
  for (int i = 0; i < 200; ++i) full.push_back({{"id", "e" + std::to_string(i)}});
  json over = full;
  over.push_back({{"id", "e200"}});
  struct Case {
    const char* what;
    std::string bytes;
    std::variant<Entries, std::string> expected;
  } cases[] = {
      {"as written", owed_file_text({a, b}), Entries{a, b}},
      {"compact", R"({"entries":[{"id":"a","amount":1}]})", Entries{a}},
      {"white space around", " \n" + owed_file_text({b}) + "\r\n\t", Entries{b}},
      {"no entries", R"({"entries":[]})", Entries{}},
      {"200 entries", json{{"entries", full}}.dump(), Entries(full.begin(), full.end())},
      {"201 entries", json{{"entries", over}}.dump(), std::string("it holds more than 200 entries")},
      {"empty", "", std::string("it is not valid JSON (parse error at line 1, column 1: syntax error while parsing "
                                "value - unexpected end of input; expected '[', '{', or a literal)")},
      {"garbage", "\n  owed", std::string("it is not valid JSON (parse error at line 2, column 3: syntax error while "
                                          "parsing value - invalid literal)")},
      // What was read last is not repeated: it may be a long text of the file.
      {"text after", R"({"entries":[]}"a long text)",
       std::string("it is not valid JSON (parse error at line 1, column 27: syntax error while parsing value - "
                   "invalid string: missing closing quote)")},
      {"a NUL byte and junk after", std::string(R"({"entries":[]})") + '\0' + "{{{ not json",
       std::string("it is not valid JSON (trailing characters at line 1 column 15)")},
      {"a NUL byte on a later line", std::string("{\"entries\":\n[]}\n") + '\0',
       std::string("it is not valid JSON (trailing characters at line 3 column 1)")},
      {"cut short", R"({"entries":[{"id":"a"})", std::string("it is not valid JSON (parse error at line 1, column 23: "
                                                             "syntax error while parsing array - unexpected end of "
                                                             "input; expected ']')")},
      {"a member twice", R"({"entries":[{"id":"a","id":"b"}]})",
       std::string("it is not valid JSON (duplicate field `id`)")},
      {"byte-order mark", "\xEF\xBB\xBF{\"entries\":[]}", std::string("it begins with a byte-order mark")},
      {"a list", "[]", std::string(R"(it does not have the shape {"entries": [...]})")},
      {"no entries member", "{}", std::string(R"(it does not have the shape {"entries": [...]})")},
      {"another member too", R"({"entries":[],"v":1})",
       std::string(R"(it does not have the shape {"entries": [...]})")},
      {"entries an object", R"({"entries":{}})", std::string(R"(it does not have the shape {"entries": [...]})")},
      {"entries null", R"({"entries":null})", std::string(R"(it does not have the shape {"entries": [...]})")},
      {"an entry not an object", R"({"entries":[{"id":"a"},7]})", std::string("entry 2 is not an object")},
      {"an entry without an id", R"({"entries":[{"ID":"a"}]})", std::string("entry 1 has no valid id")},
      {"an entry with a bad id", R"({"entries":[{"id":"a b"}]})", std::string("entry 1 has no valid id")},
      {"an entry too large", json{{"entries", {a, entry_of_size("big", 16385)}}}.dump(),
       std::string("entry 2 holds more than 16384 bytes")},
      {"an id twice", R"({"entries":[{"id":"a"},{"id":"b"},{"id":"a","x":1}]})",
       std::string("two entries have the id `a`")},
  };
  // The positions count from 1. {"entries":[]} fills columns 1 to 14, so a NUL byte after it is
  // reported at column 15; the unclosed text that starts there is 12 characters long, so its
  // missing quote is noticed at column 27.
  for (const auto& c : cases) EXPECT_EQ(entries_from_file_bytes(c.bytes), c.expected) << c.what;
}

}  // namespace
}  // namespace vendaro::owed
