// A full disk under the data folder (a 512 KiB tmpfs): a save that runs out
// of room fails, leaves the record as last answered, and leaves no part of
// its temporary file to hold the disk's last free space, so the station's
// other files can still be saved.
#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "owed/owed_file.h"
#include "pairing/pairing_store.h"
#include "support/files.h"
#include "support/http_client.h"
#include "support/relay_fixture.h"
#include "support/sample_pairing.h"
#include "support/temp_dir.h"

namespace vendaro::owed {
namespace {

namespace bhttp = boost::beast::http;
namespace fs = std::filesystem;
using nlohmann::json;
using test::sample_pairing;

// A file system of `size` mounted on a folder while it lives.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& size) {
    mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                       ("size=" + size + ",mode=0700").c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  explicit operator bool() const { return mounted_; }
  const fs::path& path() const { return dir_.path(); }

 private:
  test::TempDir dir_;
  bool mounted_ = false;
};

TEST(FullDisk, AFailedSaveLeavesTheRecordAndRoomForTheOtherFiles) {
  SmallDisk disk("512k");
  ASSERT_TRUE(disk) << "tmpfs could not be mounted";
  test::TempDir config;
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  const fs::path data = disk.path() / "com.merivo.vendaro";
  test::RunningRelay relay(data);
  const auto put = [&](const json& entry) {
    return test::http_request(relay.port(), bhttp::verb::put, "/kesta/owed", {{"Content-Type", "application/json"}},
                              json{{"entry", entry}}.dump());
  };

  // Entries of 16 KiB until the disk cannot take the record and its
  // temporary file side by side.
  std::vector<json> answered;
  std::optional<test::HttpResponse> refused;
  for (int i = 0; i < 64 && !refused; ++i) {
    json entry = {{"id", "e" + std::to_string(i)}, {"pad", ""}};
    entry["pad"] = std::string(16384 - entry.dump().size(), 'x');
    auto res = put(entry);
    if (res.result_int() == 200) {
      answered.push_back(entry);
    } else {
      refused = std::move(res);
    }
  }
  ASSERT_TRUE(refused) << "the disk never filled";
  ASSERT_GT(answered.size(), 2u);
  EXPECT_EQ(refused->result_int(), 500u) << refused->body();
  EXPECT_EQ(refused->body(),
            json({{"error",
                   {{"code", "KESTA_SAVE_FAILED"},
                    {"message",
                     "Could not save the station's record of money still owed: No space left on device (os error 28)."}}}})
                .dump());
  EXPECT_FALSE(fs::exists(data / "owed.tmp")) << fs::file_size(data / "owed.tmp") << " bytes left behind";
  EXPECT_EQ(test::read_file(data / "owed.json"), owed_file_text(answered));

  // Failed again and again: still nothing left behind.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(put({{"id", "more"}, {"pad", std::string(16000, 'y')}}).result_int(), 500u);
  EXPECT_FALSE(fs::exists(data / "owed.tmp"));

  // The station's other files still fit in the room the record left.
  auto settings = test::http_request(relay.port(), bhttp::verb::put, "/kesta/settings",
                                     {{"Content-Type", "application/json"}},
                                     R"({"billPrinter":{"printerKind":"normal"}})");
  EXPECT_EQ(settings.result_int(), 200u) << settings.body();
  EXPECT_EQ(pairing::save_pairing(data, sample_pairing()), std::nullopt);
  EXPECT_NE(pairing::load_pairing(data), nullptr);

  // The record reads as last answered.
  auto read = test::http_request(relay.port(), bhttp::verb::get, "/kesta/owed");
  EXPECT_EQ(read.body(), json({{"entries", answered}}).dump());
}

}  // namespace
}  // namespace vendaro::owed
