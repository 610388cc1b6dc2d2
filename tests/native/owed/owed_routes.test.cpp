// GET, PUT and DELETE /kesta/owed on a real relay (not paired), with what
// owed.json holds checked after every answer.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "owed/owed_file.h"
#include "support/files.h"
#include "support/http_client.h"
#include "support/relay_fixture.h"
#include "support/temp_dir.h"

namespace vendaro::owed {
namespace {

namespace bhttp = boost::beast::http;
using nlohmann::json;
using test::HttpResponse;
using test::read_file;
using test::write_file;

// Expected both for a PUT whose entry has no usable id and for a DELETE whose query has none.
const std::string BAD_ID =
    "An entry of the station's record needs an id of 1 to 100 letters, digits, dots, colons, underscores or "
    "hyphens.";

// Built with dump and not by joining strings, so quotes inside a message, as in the one about the
// shape {"entries": [...]}, are escaped as JSON needs.
std::string error_body(const std::string& code, const std::string& message) {
  return json{{"error", {{"code", code}, {"message", message}}}}.dump();
}

std::string record_body(const std::vector<json>& entries) { return json{{"entries", entries}}.dump(); }

// gtest builds this anew for each test, so every test starts with a fresh folder and a relay of
// its own. The tests talk to the relay over HTTP and look at owed.json directly, or write it
// themselves to set up a state.
class OwedRoutes : public ::testing::Test {
 protected:
  OwedRoutes() { start(); }
  // Called in mid-test this is a restart: the old relay is destroyed before the new one is built
  // on the same folder. The helpers below ask for the port on each request, so they reach
  // whichever relay is running.
  void start() {
    relay_.reset();
    relay_.emplace(data_);
  }
  HttpResponse get() { return test::http_request(relay_->port(), bhttp::verb::get, "/kesta/owed"); }
  // Sends the text as it is, so that broken or wrongly shaped bodies can be tried; put wraps a
  // proper entry.
  HttpResponse put_body(const std::string& body) {
    return test::http_request(relay_->port(), bhttp::verb::put, "/kesta/owed", {{"Content-Type", "application/json"}},
                              body);
  }
  HttpResponse put(const json& entry) { return put_body(json{{"entry", entry}}.dump()); }
  // The query comes with its own question mark and is not encoded here, so a test can leave it out
  // or choose the exact encoding.
  HttpResponse remove(const std::string& query) {
    return test::http_request(relay_->port(), bhttp::verb::delete_, "/kesta/owed" + query);
  }
  std::filesystem::path file() const { return data_ / "owed.json"; }
  // The answer is the record as saved, and owed.json holds exactly it.
  void expect_record(const HttpResponse& res, const std::vector<json>& entries) {
    EXPECT_EQ(res.result_int(), 200u) << res.body();
    EXPECT_EQ(res[bhttp::field::content_type], "application/json");
    EXPECT_EQ(res.body(), record_body(entries));
    // The file is read as soon as the answer has arrived, so a save that finished only after
    // answering could fail here.
    EXPECT_EQ(read_file(file()), owed_file_text(entries));
    EXPECT_FALSE(std::filesystem::exists(data_ / "owed.tmp"));
  }
  static void expect_error(const HttpResponse& res, unsigned status, const std::string& code,
                           const std::string& message) {
    EXPECT_EQ(res.result_int(), status) << res.body();
    EXPECT_EQ(res.body(), error_body(code, message));
  }

  // The order of these members matters: data_ is made from dir_, and relay_, declared last, is
  // destroyed first, while its folder is still there.
  test::TempDir dir_;
  // Not there yet, nor its parent.
  std::filesystem::path data_ = dir_.path() / "config" / "com.merivo.vendaro";
  std::optional<test::RunningRelay> relay_;
};

// A save moves a new file into place, and that file exists beside the old one before the move, so
// its inode differs. The same inode before and after therefore shows that nothing was saved. If
// stat fails the zeroed struct gives 0, and the expectation reports it.
ino_t inode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_ino;
}

TEST_F(OwedRoutes, EntriesAreKeptAsGivenInTheirOrderAcrossARestart) {
  // Reading alone must not create the data folder; the first PUT does that.
  EXPECT_EQ(get().body(), R"({"entries":[]})");
  EXPECT_FALSE(std::filesystem::exists(data_));

  // The ids use the colon, dot, underscore and hyphen between them, and the values include a
  // fraction, a nested object, a null and text outside ASCII, to show that members the relay has
  // no rule for are kept too.
  const json pay = {{"id", "pay:r-17"},
                    {"kind", "payment"},
                    {"amount", 1000.25},
                    {"pressedBy", {{"staffId", 4}, {"name", "Priya \u20b9"}}},
                    {"methods", {"cash", nullptr, true}}};
  const json qr = {{"id", "qr.upi-2"}, {"kind", "qr"}, {"amount", 2158}};
  const json give_back = {{"id", "return_9"}, {"kind", "return"}, {"amount", 100}};
  expect_record(put(pay), {pay});
  expect_record(put(qr), {pay, qr});
  expect_record(put(give_back), {pay, qr, give_back});

  // The same id again takes the old entry's place.
  const json qr_claimed = {{"id", "qr.upi-2"}, {"kind", "qr"}, {"amount", 2158}, {"claimed", true}};
  expect_record(put(qr_claimed), {pay, qr_claimed, give_back});
  expect_record(get(), {pay, qr_claimed, give_back});

  // After a restart, with a temporary file left by a save cut short.
  start();
  write_file(data_ / "owed.tmp", R"({"entries":[)");
  // Only the body is compared, because the leftover owed.tmp is still there and expect_record
  // would object to it. The removal below saves, and must leave no such file behind.
  EXPECT_EQ(get().body(), record_body({pay, qr_claimed, give_back}));

  expect_record(remove("?id=qr.upi-2"), {pay, give_back});
  // One that is not there: answered with the record, nothing written.
  const auto before = inode_of(file());
  expect_record(remove("?id=qr.upi-2"), {pay, give_back});
  expect_record(remove("?id=never"), {pay, give_back});
  EXPECT_EQ(inode_of(file()), before);
  // Percent-encoded as a page's URLSearchParams would send it.
  expect_record(remove("?id=pay%3Ar-17"), {give_back});
  expect_record(remove("?other=1&id=return_9"), {});
  // A record emptied by removals stays as a file with an empty list; it is not deleted.
  expect_record(get(), {});
}

// Nothing was ever saved here, so removing an unknown id must make neither the file nor its
// folder.
TEST_F(OwedRoutes, RemovingFromARecordNeverSavedWritesNothing) {
  EXPECT_EQ(remove("?id=a").body(), R"({"entries":[]})");
  EXPECT_FALSE(std::filesystem::exists(data_));
}

TEST_F(OwedRoutes, AnEntryTheRecordCannotKeepIsRefused) {
  const json kept = {{"id", "kept"}};
  expect_record(put(kept), {kept});
  json big = {{"id", "big"}, {"pad", ""}};
  // Padded to 16385 bytes, one more than an entry may hold.
  big["pad"] = std::string(16385 - big.dump().size(), 'x');
  struct Case {
    json entry;
    std::string message;
  } cases[] = {
      {json::array(), "An entry of the station's record must be a JSON object."},
      {nullptr, "An entry of the station's record must be a JSON object."},
      {json::object(), BAD_ID},
      {{{"id", 12}}, BAD_ID},
      {{{"id", ""}}, BAD_ID},
      {{{"id", std::string(101, 'a')}}, BAD_ID},
      {{{"id", "a/b"}}, BAD_ID},
      {{{"id", "a b"}}, BAD_ID},
      {big, "An entry of the station's record may hold at most 16384 bytes."},
  };
  for (const auto& c : cases) expect_error(put(c.entry), 422, "VALIDATION_FAILED", c.message);
  // %2F decodes to a slash, and neither a plus nor the space it stands for in a form is allowed in
  // an id. The parameter's name is case-sensitive, and an id given twice is refused even when both
  // are the same.
  for (const char* query : {"", "?", "?id=", "?id=a%2Fb", "?id=a+b", "?ID=kept", "?id=kept&id=kept"})
    expect_error(remove(query), 422, "VALIDATION_FAILED", BAD_ID);
  // A body that is not {"entry": …} at all is refused as any route's is.
  const std::string prefix = "Failed to deserialize the JSON body into the target type: ";
  // These refusals are plain text and not the JSON error object, so the bodies are compared
  // directly.
  auto wrong = put_body("{}");
  EXPECT_EQ(wrong.result_int(), 422u);
  EXPECT_EQ(wrong.body(), prefix + "missing field `entry`");
  wrong = put_body("[]");
  EXPECT_EQ(wrong.result_int(), 422u);
  EXPECT_EQ(wrong.body(), prefix + "invalid type: sequence, expected struct OwedEntryPut");
  // A member given twice is well-formed JSON of the wrong shape, hence 422; text that is not JSON
  // at all gets 400.
  EXPECT_EQ(put_body(R"({"entry":{"id":"a"},"entry":{"id":"b"}})").result_int(), 422u);
  EXPECT_EQ(put_body("{").result_int(), 400u);
  // Two of the refused queries name "kept" itself, so a looser reading of either would have
  // removed it by now.
  expect_record(get(), {kept});
}

TEST_F(OwedRoutes, AFullRecordTakesNoNewIdButStillReplacesItsOwn) {
  std::vector<json> entries;
  // 199 entries go straight into the file, which the running relay must then read; only the 200th
  // and the changes after it go through the route.
  for (int i = 0; i < 199; ++i) entries.push_back({{"id", "e" + std::to_string(i)}});
  std::filesystem::create_directories(data_);
  write_file(file(), owed_file_text(entries));
  entries.push_back({{"id", "last"}});
  expect_record(put(entries.back()), entries);
  expect_error(put({{"id", "one-more"}}), 422, "VALIDATION_FAILED",
               "The station's record is full: it holds 200 entries.");
  // Replacing leaves the count at 200, so it is allowed in a full record, and the entry keeps its
  // place at index 7.
  entries[7] = {{"id", "e7"}, {"settled", false}};
  expect_record(put(entries[7]), entries);
  // The vector follows each change the relay should make: dropping e0 frees one place, and the id
  // refused before is now taken, at the end.
  entries.erase(entries.begin());
  expect_record(remove("?id=e0"), entries);
  entries.push_back({{"id", "one-more"}});
  expect_record(put(entries.back()), entries);
}

// Read as empty, the next change would overwrite money still owed.
TEST_F(OwedRoutes, AFileThatCannotBeUnderstoodIsNeitherAnsweredAsEmptyNorOverwritten) {
  const std::string prefix = "The station's record of money still owed could not be read: ";
  struct Case {
    std::string bytes;
    std::string why;
  } cases[] = {
      {"garbage", "it is not valid JSON (parse error at line 1, column 1: syntax error while parsing value - "
                  "invalid literal)"},
      {R"({"entries":[{"id":"a"})", "it is not valid JSON (parse error at line 1, column 23: syntax error while "
                                    "parsing array - unexpected end of input; expected ']')"},
      {"", "it is not valid JSON (parse error at line 1, column 1: syntax error while parsing value - unexpected end "
           "of input; expected '[', '{', or a literal)"},
      {R"([{"id":"a"}])", R"(it does not have the shape {"entries": [...]})"},
      {R"({"entries":[{"id":"a"},{"id":"a"}]})", "two entries have the id `a`"},
      {R"({"entries":[{"amount":1000}]})", "entry 1 has no valid id"},
  };
  std::filesystem::create_directories(data_);
  // PUT and DELETE must give the same answer as GET: they change the record that is in the file,
  // and without knowing it they have nothing to change. The bytes stay as they were, so a person
  // can still repair them.
  for (const auto& c : cases) {
    write_file(file(), c.bytes);
    const auto message = prefix + c.why + ".";
    expect_error(get(), 500, "KESTA_ERROR", message);
    expect_error(put({{"id", "b"}}), 500, "KESTA_ERROR", message);
    expect_error(remove("?id=a"), 500, "KESTA_ERROR", message);
    EXPECT_EQ(read_file(file()), c.bytes);
    EXPECT_FALSE(std::filesystem::exists(data_ / "owed.tmp"));
  }
  // A folder in the file's place cannot be read as a file, which is error 21 on Linux. It must
  // still be there afterwards, not replaced by the PUT.
  std::filesystem::remove(file());
  std::filesystem::create_directory(file());
  expect_error(get(), 500, "KESTA_ERROR", prefix + "Is a directory (os error 21).");
  expect_error(put({{"id", "b"}}), 500, "KESTA_ERROR", prefix + "Is a directory (os error 21).");
  EXPECT_TRUE(std::filesystem::is_empty(file()));
}

TEST_F(OwedRoutes, ASaveThatCannotHappenLeavesTheRecordAsItWas) {
  const json a = {{"id", "a"}, {"amount", 5}};
  const json b = {{"id", "b"}};
  expect_record(put(a), {a});
  expect_record(put(b), {a, b});
  // A folder with the temporary file's name blocks every save, while owed.json itself stays
  // readable.
  std::filesystem::create_directory(data_ / "owed.tmp");
  const std::string failed = "Could not save the station's record of money still owed: Is a directory (os error 21).";
  // A new entry, a replacement and a removal are each tried, since each would leave a different
  // trace if it were half done.
  expect_error(put({{"id", "c"}}), 500, "KESTA_SAVE_FAILED", failed);
  expect_error(put({{"id", "a"}, {"amount", 6}}), 500, "KESTA_SAVE_FAILED", failed);
  expect_error(remove("?id=a"), 500, "KESTA_SAVE_FAILED", failed);
  EXPECT_EQ(read_file(file()), owed_file_text({a, b}));
  // The answer still has a with amount 5, so a change that failed to save is not served from
  // memory either.
  EXPECT_EQ(get().body(), record_body({a, b}));

  // Nothing of the failed changes comes back once saving works again.
  std::filesystem::remove(data_ / "owed.tmp");
  const json c = {{"id", "c"}};
  expect_record(put(c), {a, b, c});
}

// A file where the data folder's parent should be: no record can be there,
// and none can be saved.
TEST_F(OwedRoutes, AFolderThatCannotBeMadeIsASaveThatFailed) {
  write_file(dir_.path() / "config", "");
  EXPECT_EQ(get().body(), R"({"entries":[]})");
  const std::string failed = "Could not save the station's record of money still owed: ";
  // Only the code and the start of the message are checked, because the system's reason at the end
  // is not what this test is about.
  auto res = put({{"id", "a"}});
  EXPECT_EQ(res.result_int(), 500u);
  EXPECT_EQ(json::parse(res.body())["error"]["code"], "KESTA_SAVE_FAILED");
  EXPECT_TRUE(json::parse(res.body())["error"]["message"].get<std::string>().starts_with(failed)) << res.body();
  EXPECT_EQ(read_file(dir_.path() / "config"), "");
}

// An entry of about 10 KB nested 121 levels deep, its innermost list long:
// each of its values would take a line of its own, indented ~250 spaces.
json deep_wide_entry(int index) {
  // The list of 4900 zeros takes 9801 bytes. The loop adds 119 lists around it, 238 bytes more,
  // and the object is the last level: 1 + 119 + 1 = 121. With its id the entry is a little over
  // 10000 bytes, within both limits.
  json inner = json::array();
  for (int i = 0; i < 4900; ++i) inner.push_back(0);
  for (int level = 2; level < 121; ++level) {
    json outer = json::array();
    // Moving the inner list outward spares a copy of all its numbers at every level.
    outer.push_back(std::move(inner));
    inner = std::move(outer);
  }
  return {{"id", "e" + std::to_string(index)}, {"value", std::move(inner)}};
}

// A full record of such entries fits: the file holds the record without
// indentation.
TEST_F(OwedRoutes, TwoHundredLegalEntriesFitTheRecord) {
  std::vector<json> entries;
  // 197 entries are put on disk at once, and the last three go through PUT, each of which reads
  // and saves a nearly full record. The whole is about 2 MB, below the 3277013 bytes a record may
  // have; with indentation each entry alone would pass 1 MB.
  for (int i = 0; i < 197; ++i) entries.push_back(deep_wide_entry(i));
  std::filesystem::create_directories(data_);
  write_file(file(), json{{"entries", entries}}.dump());
  for (int i = 197; i < 200; ++i) {
    entries.push_back(deep_wide_entry(i));
    auto res = put(entries.back());
    ASSERT_EQ(res.result_int(), 200u) << i << ": " << res.body().substr(0, 300);
  }
  const std::string saved = read_file(file());
  EXPECT_EQ(saved, record_body(entries));
  EXPECT_LE(saved.size(), MAX_FILE_BYTES);
  EXPECT_EQ(get().body(), record_body(entries));
}

// The peak of this process's resident memory since the last reset, and the
// reset, from /proc (the relay runs in this process).
std::size_t peak_resident_kib() {
  // VmHWM is the highest resident size, given in kB. stoul skips the blanks after the name and
  // stops at the unit. Without such a line the result is 0.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6));
  return 0;
}
bool reset_peak_resident() {
  // Writing 5 to clear_refs sets the peak back to the present size. The flush makes the write
  // happen before the stream's state is looked at, so a refusal by the kernel is seen.
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

// A file larger than any record can be is refused as it is, before it is
// read: 63 MiB of "[" neither take the relay's memory nor its time.
TEST_F(OwedRoutes, AFileLargerThanAnyRecordIsRefusedBeforeItIsRead) {
  using Clock = std::chrono::steady_clock;
  std::filesystem::create_directories(data_);
  // The baseline: reading a full record of the largest entries.
  std::vector<json> entries;
  // Each entry is filled up to exactly 16384 bytes, which makes this the largest file the reader
  // accepts.
  for (int i = 0; i < 200; ++i) {
    entries.push_back({{"id", "e" + std::to_string(i)}, {"pad", ""}});
    entries.back()["pad"] = std::string(16384 - entries.back().dump().size(), 'x');
  }
  write_file(file(), owed_file_text(entries));
  EXPECT_EQ(get().result_int(), 200u);  // warmed up
  auto started = Clock::now();
  EXPECT_EQ(get().body(), record_body(entries));
  const auto full_record_read = Clock::now() - started;

  {
    std::ofstream out(file(), std::ios::binary | std::ios::trunc);
    // 63 chunks of 1 MiB, about twenty times the most a record can have.
    const std::string chunk(1 << 20, '[');
    for (int i = 0; i < 63; ++i) out << chunk;
  }
  // The reset comes after the baseline and after the large file is written; otherwise their higher
  // peak could hide what the refusal itself takes.
  ASSERT_TRUE(reset_peak_resident());
  const std::size_t before = peak_resident_kib();
  started = Clock::now();
  const auto res = get();
  const auto refused = Clock::now() - started;
  const std::size_t grown = peak_resident_kib() - before;
  expect_error(res, 500, "KESTA_ERROR",
               "The station's record of money still owed could not be read: it is larger than any record can be "
               "(more than " + std::to_string(MAX_FILE_BYTES) + " bytes).");
  // 16 shifted by 10 is 16384 KiB, or 16 MiB: room for the request itself, but far too little for
  // the 63 MiB file to be held in memory.
  EXPECT_LT(grown, 16u << 10) << "KiB more at the peak";
  // The allowed time is four times the baseline but at least 250 ms, so a very quick baseline does
  // not make the test fail by chance.
  EXPECT_LT(refused, std::max<Clock::duration>(full_record_read * 4, std::chrono::milliseconds(250)))
      << "a refusal takes no longer than reading a full record";
  EXPECT_EQ(std::filesystem::file_size(file()), std::uintmax_t{63} << 20);
  // A change is refused for the same reason, before anything is written.
  expect_error(put({{"id", "a"}}), 500, "KESTA_ERROR",
               "The station's record of money still owed could not be read: it is larger than any record can be "
               "(more than " + std::to_string(MAX_FILE_BYTES) + " bytes).");
}

// Each change reads the record, alters it and saves it. If two of them overlapped, the later save
// would drop the earlier one's entry.
TEST_F(OwedRoutes, ChangesSentAtOnceFromManyConnectionsAreAllKept) {
  // 12 callers with 6 entries each make 72, well under 200, so no PUT is refused because the
  // record is full.
  constexpr int CALLERS = 12;
  constexpr int EACH = 6;
  std::vector<std::thread> callers;
  // Both outer vectors have their full size before the first thread starts, and each thread
  // touches only its own element, so no lock is needed. They are read only after every thread is
  // joined.
  std::vector<std::vector<unsigned>> statuses(CALLERS);
  std::vector<std::vector<bool>> saw_own(CALLERS);
  for (int t = 0; t < CALLERS; ++t) {
    // t is copied because the loop changes it while the threads run; the rest is shared by
    // reference and outlives them.
    callers.emplace_back([&, t] {
      for (int i = 0; i < EACH; ++i) {
        const std::string id = "c" + std::to_string(t) + "-" + std::to_string(i);
        auto res = put({{"id", id}, {"caller", t}});
        statuses[t].push_back(res.result_int());
        // The answer is the record with this entry in it.
        saw_own[t].push_back(res.body().find("\"id\":\"" + id + "\"") != std::string::npos);
      }
    });
  }
  for (auto& caller : callers) caller.join();
  for (int t = 0; t < CALLERS; ++t) {
    EXPECT_EQ(statuses[t], std::vector<unsigned>(EACH, 200u)) << t;
    EXPECT_EQ(saw_own[t], std::vector<bool>(EACH, true)) << t;
  }

  auto stored = entries_from_file_bytes(read_file(file()));
  ASSERT_TRUE(std::holds_alternative<Entries>(stored)) << std::get<std::string>(stored);
  const auto& entries = std::get<Entries>(stored);
  std::set<std::string> ids;
  for (const auto& entry : entries) ids.insert(entry_id(entry));
  // Both counts are needed: the first shows that no entry was lost, the second that no id is
  // stored twice.
  EXPECT_EQ(entries.size(), std::size_t{CALLERS * EACH});
  EXPECT_EQ(ids.size(), std::size_t{CALLERS * EACH});
  // Each caller's own entries stand in the order it sent them.
  for (int t = 0; t < CALLERS; ++t) {
    // Callers may be interleaved in any way, but each one waits for its answer before it sends the
    // next, so its own entries must be numbered 0 to 5 in file order.
    int next = 0;
    for (const auto& entry : entries)
      if (entry["caller"] == t) EXPECT_EQ(entry_id(entry), "c" + std::to_string(t) + "-" + std::to_string(next++));
  }
  EXPECT_EQ(get().body(), record_body(entries));
}

TEST_F(OwedRoutes, ThePageMayReadChangeAndRemoveAcrossOrigins) {
  for (const char* origin : {"app://main", "http://localhost:1420"}) {
    for (const char* method : {"GET", "PUT", "DELETE"}) {
      // This is the question a browser asks before a PUT or DELETE from another origin; unless the
      // answer names that origin and method, it does not send the request.
      auto res = test::http_request(relay_->port(), bhttp::verb::options, "/kesta/owed?id=a",
                                    {{"Origin", origin},
                                     {"Access-Control-Request-Method", method},
                                     {"Access-Control-Request-Headers", "content-type"}});
      EXPECT_EQ(res.result_int(), 200u);
      EXPECT_EQ(res["access-control-allow-origin"], origin);
      const std::string allowed(res["access-control-allow-methods"]);
      // Commas are put around both the list and the method so that only a whole name matches: in
      // ",GET,PUT,DELETE," the search is for ",PUT,". It relies on a list without spaces.
      EXPECT_NE(("," + allowed + ",").find(std::string(",") + method + ","), std::string::npos) << allowed;
      EXPECT_EQ(res["access-control-allow-headers"], "content-type,authorization");
    }
  }
  // The real requests carry the origin as well, because a browser also checks their answers before
  // it lets the page read them.
  const test::Headers page = {{"Origin", "app://main"}, {"Content-Type", "application/json"}};
  auto put_res = test::http_request(relay_->port(), bhttp::verb::put, "/kesta/owed", page, R"({"entry":{"id":"x"}})");
  EXPECT_EQ(put_res.result_int(), 200u);
  EXPECT_EQ(put_res["access-control-allow-origin"], "app://main");
  auto delete_res = test::http_request(relay_->port(), bhttp::verb::delete_, "/kesta/owed?id=x", page);
  EXPECT_EQ(delete_res.result_int(), 200u);
  EXPECT_EQ(delete_res["access-control-allow-origin"], "app://main");
  // The entry put and then removed leaves an empty record, so both requests did their work and did
  // not merely answer 200.
  EXPECT_EQ(read_file(file()), owed_file_text({}));
}

}  // namespace
}  // namespace vendaro::owed
