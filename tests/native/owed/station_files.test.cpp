// The station's own files (owed.json, settings.json, pairing.json) and the
// bodies of its routes say only what was written: a JSON value followed by
// anything but white space is not whole, a link in a file's place (or in
// its folder's) that leads nowhere is no missing file, a save that fails
// leaves nothing of itself behind, and one whose file is in place is done.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "owed/owed_file.h"
#include "pairing/pairing_store.h"
#include "printing/settings_file.h"
#include "support/fault.h"
#include "support/files.h"
#include "support/http_client.h"
#include "support/relay_fixture.h"
#include "support/sample_pairing.h"
#include "support/temp_dir.h"
#include "text/json_value.h"

namespace vendaro {
namespace {

namespace bhttp = boost::beast::http;
namespace fs = std::filesystem;
using nlohmann::json;
using test::HttpResponse;
using test::read_file;
using test::sample_pairing;
using test::write_file;

const std::string UNREADABLE = "The station's record of money still owed could not be read: ";
const std::string BODY_MALFORMED = "Failed to parse the request body as JSON: ";

class StationFiles : public ::testing::Test {
 protected:
  StationFiles() {
    // The device key goes under this folder, never under the real home.
    ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    fs::create_directories(data_);
    relay_.emplace(data_);
  }

  HttpResponse send(bhttp::verb method, const std::string& target, const std::string& body = {}) {
    test::Headers headers;
    if (!body.empty()) headers = {{"Content-Type", "application/json"}};
    return test::http_request(relay_->port(), method, target, headers, body);
  }
  HttpResponse put_owed(const json& entry) { return send(bhttp::verb::put, "/kesta/owed", json{{"entry", entry}}.dump()); }
  json bill_printer() {
    auto res = send(bhttp::verb::get, "/kesta/settings");
    EXPECT_EQ(res.result_int(), 200u) << res.body();
    return json::parse(res.body()).at("billPrinter");
  }
  fs::path at(const char* name) const { return data_ / name; }
  // No temporary file of a save is left in the data folder.
  void expect_no_temporary_file() const {
    for (const char* name : {"owed.tmp", "settings.tmp", "pairing.tmp"}) EXPECT_FALSE(fs::exists(at(name))) << name;
  }

  test::TempDir dir_;
  test::TempDir config_;
  fs::path data_ = dir_.path() / "com.merivo.vendaro";
  std::optional<test::RunningRelay> relay_;
};

const json LOCAL_BAR = {{"mode", "local"}, {"printerKind", "normal"}, {"printerName", "Bar"}};
const json DEFAULT_CHOICE = {{"mode", "main"}, {"printerKind", "thermal"}, {"printerName", ""}};

// The JSON reader takes a NUL byte for the end of the text: what follows one
// must not go unseen, in a file or in a body.
TEST_F(StationFiles, AValueIsWholeOnlyWhenNothingButWhiteSpaceFollowsIt) {
  const std::string record = R"({"entries":[{"id":"a","amount":5}]})";
  const std::string settings = R"({"billPrinter":{"mode":"local","printerName":"Bar","printerKind":"normal"}})";
  const std::string pairing = pairing::serialize_pairing(sample_pairing());
  const std::string nul(1, '\0');
  struct Case {
    const char* what;
    std::string after;
    bool whole;
  } cases[] = {
      {"white space", " \n\t\r", true},
      {"a NUL byte and junk", nul + "{{{ not json", false},
      {"a NUL byte alone", nul, false},
      {"white space, then a NUL byte and junk", "\n " + nul + "x", false},
      {"junk after white space", "  junk", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // owed.json: unreadable (500), its bytes kept by the change that fails.
    write_file(at("owed.json"), record + c.after);
    auto read = send(bhttp::verb::get, "/kesta/owed");
    auto change = put_owed({{"id", "b"}});
    if (c.whole) {
      EXPECT_EQ(read.result_int(), 200u) << read.body();
      EXPECT_EQ(read.body(), R"({"entries":[{"amount":5,"id":"a"}]})");
      EXPECT_EQ(change.result_int(), 200u) << change.body();
    } else {
      EXPECT_EQ(read.result_int(), 500u) << read.body();
      EXPECT_TRUE(read.body().starts_with(R"({"error":{"code":"KESTA_ERROR","message":")" + UNREADABLE +
                                          "it is not valid JSON ("))
          << read.body();
      EXPECT_EQ(change.result_int(), 500u) << change.body();
      EXPECT_EQ(read_file(at("owed.json")), record + c.after);
    }

    // settings.json: not understood, so the default choice.
    write_file(at("settings.json"), settings + c.after);
    EXPECT_EQ(bill_printer(), c.whole ? LOCAL_BAR : DEFAULT_CHOICE);
    EXPECT_EQ(read_file(at("settings.json")), settings + c.after);

    // pairing.json: no pairing.
    EXPECT_EQ(pairing::parse_pairing_file(pairing + c.after).has_value(), c.whole);

    // A body: refused (400) and nothing of it stored.
    write_file(at("owed.json"), R"({"entries":[]})");
    auto put = send(bhttp::verb::put, "/kesta/owed", R"({"entry":{"id":"nul"}})" + c.after);
    auto save = send(bhttp::verb::put, "/kesta/settings", R"({"billPrinter":{"mode":"main","printerKind":"normal"}})" + c.after);
    if (c.whole) {
      EXPECT_EQ(put.result_int(), 200u) << put.body();
      EXPECT_EQ(save.result_int(), 200u) << save.body();
      EXPECT_EQ(bill_printer()["printerKind"], "normal");
    } else {
      EXPECT_EQ(put.result_int(), 400u) << put.body();
      EXPECT_TRUE(put.body().starts_with(BODY_MALFORMED)) << put.body();
      EXPECT_EQ(read_file(at("owed.json")), R"({"entries":[]})");
      EXPECT_EQ(save.result_int(), 400u) << save.body();
      EXPECT_TRUE(save.body().starts_with(BODY_MALFORMED)) << save.body();
      EXPECT_EQ(read_file(at("settings.json")), settings + c.after);
    }

    // The reader of other programs' answers (the print helper, the main PC).
    EXPECT_EQ(text::parse_json_value(R"({"printed":true})" + c.after).has_value(), c.whole);
  }
}

// A link whose target is on storage not there yet: the record it leads to
// may well hold money owed, so it is unreadable, never an empty record, and
// no change replaces it.
TEST_F(StationFiles, ALinkThatLeadsNowhereIsNoMissingRecord) {
  const fs::path storage = dir_.path() / "storage";
  struct Case {
    const char* what;
    fs::path target;
    std::string why;
  } cases[] = {
      {"target missing", storage / "owed.json", "No such file or directory (os error 2)"},
      {"a file where its folder should be", dir_.path() / "plain" / "owed.json", "Not a directory (os error 20)"},
  };
  write_file(dir_.path() / "plain", "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(at("owed.json"));
    fs::create_symlink(c.target, at("owed.json"));
    const std::string message = UNREADABLE + "it is a link that leads to no file (" + c.why + ").";
    const std::string answer = json{{"error", {{"code", "KESTA_ERROR"}, {"message", message}}}}.dump();
    for (auto res : {send(bhttp::verb::get, "/kesta/owed"), put_owed({{"id", "a"}}),
                     send(bhttp::verb::delete_, "/kesta/owed?id=a")}) {
      EXPECT_EQ(res.result_int(), 500u) << res.body();
      EXPECT_EQ(res.body(), answer);
    }
    ASSERT_TRUE(fs::is_symlink(at("owed.json")));
    EXPECT_EQ(fs::read_symlink(at("owed.json")), c.target);
    EXPECT_FALSE(fs::exists(c.target));
    expect_no_temporary_file();
  }

  // The data folder itself, or a folder above it, a link that leads nowhere:
  // the same, and nothing is made at the link's end.
  fs::remove(at("owed.json"));
  const fs::path moved = dir_.path() / "moved";
  fs::rename(data_, moved);
  const fs::path above = dir_.path() / "above";
  for (const auto& [link, target] : {std::pair{data_, storage / "station"}, std::pair{above, storage / "above"}}) {
    fs::path data = link == data_ ? data_ : above / "com.merivo.vendaro";
    SCOPED_TRACE(data.string());
    fs::create_symlink(target, link);
    const std::string message = UNREADABLE + "its folder is reached through a link that leads nowhere (" +
                                "No such file or directory (os error 2)).";
    auto loaded = owed::load_owed_file(data);
    ASSERT_TRUE(std::holds_alternative<std::string>(loaded));
    EXPECT_EQ(UNREADABLE + std::get<std::string>(loaded) + ".", message);
    fs::remove(link);
  }
  fs::create_symlink(storage / "station", data_);
  const std::string answer =
      json{{"error",
            {{"code", "KESTA_ERROR"},
             {"message", UNREADABLE + "its folder is reached through a link that leads nowhere (No such file or "
                                      "directory (os error 2))."}}}}
          .dump();
  for (auto res : {send(bhttp::verb::get, "/kesta/owed"), put_owed({{"id", "a"}}),
                   send(bhttp::verb::delete_, "/kesta/owed?id=a")}) {
    EXPECT_EQ(res.result_int(), 500u) << res.body();
    EXPECT_EQ(res.body(), answer);
  }
  EXPECT_FALSE(fs::exists(storage));
  // A data folder not made yet holds nothing: nothing is owed.
  fs::remove(data_);
  EXPECT_EQ(send(bhttp::verb::get, "/kesta/owed").body(), R"({"entries":[]})");
  fs::rename(moved, data_);

  // Once the storage is there, the record it holds is the one answered.
  fs::create_directories(storage);
  fs::remove(at("owed.json"));
  fs::create_symlink(storage / "owed.json", at("owed.json"));
  write_file(storage / "owed.json", R"({"entries":[{"id":"kept","amount":120}]})");
  EXPECT_EQ(send(bhttp::verb::get, "/kesta/owed").body(), R"({"entries":[{"amount":120,"id":"kept"}]})");

  // settings.json and pairing.json that cannot be read count as absent: the
  // default choice and no pairing, with the link left as it is.
  fs::create_symlink(storage / "settings.json", at("settings.json"));
  fs::create_symlink(storage / "pairing.json", at("pairing.json"));
  EXPECT_EQ(bill_printer(), DEFAULT_CHOICE);
  EXPECT_EQ(pairing::load_pairing(data_), nullptr);
  EXPECT_TRUE(fs::is_symlink(at("settings.json")));
  EXPECT_TRUE(fs::is_symlink(at("pairing.json")));
}

// Every save of the station (owed, settings, pairing) fails whole when the
// system fails a step of it, says so, and leaves no temporary file.
TEST_F(StationFiles, ASaveThatFailsSaysSoAndLeavesNoTemporaryFile) {
  const json kept = {{"id", "kept"}};
  ASSERT_EQ(put_owed(kept).result_int(), 200u);
  ASSERT_EQ(send(bhttp::verb::put, "/kesta/settings", R"({"billPrinter":{"printerKind":"normal"}})").result_int(), 200u);
  ASSERT_EQ(pairing::save_pairing(data_, sample_pairing()), std::nullopt);
  const std::string owed_before = read_file(at("owed.json"));
  const std::string settings_before = read_file(at("settings.json"));
  const std::string pairing_before = read_file(at("pairing.json"));
  const std::string io_error = "Input/output error (os error 5)";
  const auto expect_failed_saves = [&] {
    auto owed = put_owed({{"id", "new"}});
    EXPECT_EQ(owed.result_int(), 500u) << owed.body();
    EXPECT_EQ(owed.body(), json({{"error",
                                  {{"code", "KESTA_SAVE_FAILED"},
                                   {"message", "Could not save the station's record of money still owed: " +
                                                   io_error + "."}}}})
                               .dump());
    auto settings = send(bhttp::verb::put, "/kesta/settings", R"({"billPrinter":{"printerKind":"escpos"}})");
    EXPECT_EQ(settings.result_int(), 500u) << settings.body();
    EXPECT_EQ(settings.body(),
              json({{"error", {{"code", "KESTA_ERROR"}, {"message", "Could not save the settings: " + io_error}}}})
                  .dump());
    EXPECT_EQ(pairing::save_pairing(data_, sample_pairing()), io_error);
    expect_no_temporary_file();
  };

  {
    // The new file cannot be flushed to disk: nothing is replaced.
    test::Fault fault(platform::faults::fail_file_flushes, EIO);
    expect_failed_saves();
    EXPECT_EQ(read_file(at("owed.json")), owed_before);
    EXPECT_EQ(read_file(at("settings.json")), settings_before);
    EXPECT_EQ(read_file(at("pairing.json")), pairing_before);
  }
  {
    // The move is made but its folder cannot be flushed: the new file is in
    // place and read from then on, so each save says it is done.
    test::Fault fault(platform::faults::fail_folder_flushes, EIO);
    auto owed = put_owed({{"id", "flushless"}});
    EXPECT_EQ(owed.result_int(), 200u) << owed.body();
    EXPECT_EQ(json::parse(owed.body())["entries"].back()["id"], "flushless");
    EXPECT_EQ(json::parse(send(bhttp::verb::get, "/kesta/owed").body())["entries"].back()["id"], "flushless");
    auto settings = send(bhttp::verb::put, "/kesta/settings", R"({"billPrinter":{"printerKind":"escpos"}})");
    EXPECT_EQ(settings.result_int(), 200u) << settings.body();
    EXPECT_EQ(bill_printer()["printerKind"], "escpos");
    auto moved = sample_pairing();
    moved.hosts = {"192.168.1.77"};
    EXPECT_EQ(pairing::save_pairing(data_, moved), std::nullopt);
    auto loaded = pairing::load_pairing(data_);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->pairing.hosts, moved.hosts);
    expect_no_temporary_file();
  }

  // A move that fails (a folder in the file's place) leaves no temporary file.
  for (const char* name : {"settings.json", "pairing.json"}) {
    fs::remove(at(name));
    fs::create_directories(at(name) / "inside");
  }
  auto settings = send(bhttp::verb::put, "/kesta/settings", R"({"billPrinter":{"printerKind":"escpos"}})");
  EXPECT_EQ(settings.result_int(), 500u) << settings.body();
  EXPECT_EQ(json::parse(settings.body())["error"]["code"], "KESTA_ERROR");
  EXPECT_EQ(pairing::save_pairing(data_, sample_pairing()), "Is a directory (os error 21)");
  expect_no_temporary_file();

  // Once the system works again, every save does.
  for (const char* name : {"settings.json", "pairing.json"}) fs::remove_all(at(name));
  auto owed = put_owed({{"id", "later"}});
  EXPECT_EQ(owed.result_int(), 200u) << owed.body();
  EXPECT_EQ(json::parse(owed.body())["entries"].back()["id"], "later");
  EXPECT_EQ(send(bhttp::verb::put, "/kesta/settings", R"({"billPrinter":{"printerKind":"escpos"}})").result_int(),
            200u);
  EXPECT_EQ(pairing::save_pairing(data_, sample_pairing()), std::nullopt);
  EXPECT_NE(pairing::load_pairing(data_), nullptr);
  expect_no_temporary_file();
}

}  // namespace
}  // namespace vendaro
