// pairing.json: the exact layout, the strict reading rules and the device
// token protection. Each test has its own data folder and its own key file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>

#include "pairing/main_pc_client.h"
#include "pairing/pairing_store.h"
#include "platform/data_protection.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace vendaro::pairing {
namespace {

// Calls the store directly, without a relay. data_ receives pairing.json and config_ the device
// key that seals the token, so a test can change one without the other. read() and write() handle
// plain bytes beside the store, which allows checking its exact output and feeding it files it
// would not write itself.
class PairingStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // The device key goes under this folder, never under the real home.
    ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  }

  // A missing file reads as an empty string, so comparing with known content also catches a file
  // that has vanished.
  std::string read(const std::string& name) const {
    std::ifstream in(data_.path() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The stream is a temporary and closes at the end of the statement, so the bytes are in the file
  // before the next call looks for them.
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(data_.path() / name, std::ios::binary) << bytes;
  }

  // The texts are chosen for escaping: quotes, a newline and a control byte in the name, an
  // accented letter and a backslash in restaurantName. tokenProtected stays empty because saving
  // derives it from deviceToken.
  static Pairing sample() {
    Pairing p;
    p.hosts = {"192.168.1.10", "mainpc"};
    p.port = 7443;
    p.fingerprint = std::string(64, 'a');
    p.deviceId = "dev-1";
    p.kind = "kitchen";
    p.name = "Kitchen \"2\"\n\x01";
    p.restaurantName = "Caf\u00e9 \\ Bar";
    p.deviceToken = "secret-token";
    return p;
  }

  test::TempDir config_;
  test::TempDir data_;
};

TEST_F(PairingStore, SavedFileHasTheExactLayoutAndLoadsBack) {
  ASSERT_EQ(save_pairing(data_.path(), sample()), std::nullopt);
  const std::string file = read("pairing.json");
  // 19 is the length of the text searched for, from its first quote to the one that opens the
  // value.
  const auto token_at = file.find("\"tokenProtected\": \"") + 19;
  // The 3 characters dropped at the end are the closing quote, the newline and the brace. The
  // sealed token differs on each save, so it is cut out here and put back into the expected text.
  const std::string token_hex = file.substr(token_at, file.size() - token_at - 3);
  EXPECT_EQ(file,
            "{\n"
            "  \"hosts\": [\n"
            "    \"192.168.1.10\",\n"
            "    \"mainpc\"\n"
            "  ],\n"
            "  \"port\": 7443,\n"
            "  \"fingerprint\": \"" + std::string(64, 'a') + "\",\n"
            "  \"deviceId\": \"dev-1\",\n"
            "  \"kind\": \"kitchen\",\n"
            "  \"name\": \"Kitchen \\\"2\\\"\\n\\u0001\",\n"
            "  \"restaurantName\": \"Caf\u00e9 \\\\ Bar\",\n"
            "  \"tokenProtected\": \"" + token_hex + "\"\n"
            "}");
  EXPECT_EQ(token_hex.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The token in clear must not appear anywhere in the file, not just not under its own name.
  EXPECT_EQ(file.find("secret-token"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "pairing.tmp"));

  const auto loaded = load_pairing(data_.path());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->pairing.deviceToken, "secret-token");
  EXPECT_EQ(loaded->pairing.hosts, sample().hosts);
  EXPECT_EQ(loaded->pairing.name, sample().name);
  EXPECT_EQ(loaded->pairing.tokenProtected, token_hex);
  // Loading also prepares the state for talking to the main PC: it starts with the first host in
  // the list and a client that holds the stored fingerprint.
  EXPECT_EQ(loaded->preferred_host.load(), 0u);
  ASSERT_NE(loaded->client, nullptr);
  EXPECT_EQ(loaded->client->fingerprint(), std::string(64, 'a'));

  // The key file is private to the user.
  struct stat info {};
  ASSERT_EQ(::stat(platform::default_device_key_file().c_str(), &info), 0);
  // The mask drops the file type from st_mode and leaves the permission bits.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PairingStore, EmptyHostListIsWrittenInline) {
  Pairing p = sample();
  p.hosts.clear();
  p.tokenProtected = "ab";
  // The 22 characters reach just into the next member, which shows that no line break slips in
  // between the brackets or before the comma.
  EXPECT_EQ(serialize_pairing(p).substr(0, 22), "{\n  \"hosts\": [],\n  \"po");
  ASSERT_EQ(save_pairing(data_.path(), p), std::nullopt);
  EXPECT_EQ(load_pairing(data_.path()), nullptr);  // parses, but no address
  // Shows the two stages: parse_pairing_file() judges the form, and load_pairing() then asks
  // whether the pairing can be used, which takes at least one host.
  EXPECT_TRUE(parse_pairing_file(read("pairing.json")).has_value());
}

TEST_F(PairingStore, ReadingRules) {
  ASSERT_EQ(save_pairing(data_.path(), sample()), std::nullopt);
  const std::string good = read("pairing.json");
  const auto token_at = good.find("\"tokenProtected\": \"") + 19;
  const std::string token_hex = good.substr(token_at, good.size() - token_at - 3);
  // Changes the first match in a good file, so each case has one difference. A text that does not
  // occur makes replace() throw, which keeps a misspelt case from passing as an unchanged file.
  const auto replace = [&](const std::string& from, const std::string& to) {
    std::string out = good;
    out.replace(out.find(from), from.size(), to);
    return out;
  };
  // Hex digits are written in lower case but read in either.
  std::string upper_token = token_hex;
  for (char& c : upper_token) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  // Unknown members are skipped, even a deviceToken in clear, and JSON whitespace around the
  // object is fine. A form feed is not JSON whitespace, and a byte order mark is refused too.
  // Duplicates, missing or null members and numbers of the wrong kind or range fail. The sealed
  // token fails with an odd number of digits, with letters that are not hex, and when replaced by
  // zeros of the same length, which decode but do not unseal. The last case is a Latin-1 byte,
  // which is not valid UTF-8.
  const std::pair<std::string, bool> cases[] = {
      {good, true},
      {replace(token_hex, upper_token), true},
      {replace("\"port\": 7443,", "\"port\": 7443, \"extra\": [1, {\"x\": null}],"), true},
      {replace("\"port\": 7443,", "\"port\": 7443, \"deviceToken\": \"clear\","), true},
      {"\r\n\t " + good + "\n\n ", true},
      {replace("\"port\": 7443,", "\"port\": 7443, \"port\": 7443,"), false},
      {replace("\"port\": 7443,", "\"port\": 70000,"), false},
      {replace("\"port\": 7443,", "\"port\": -1,"), false},
      {replace("\"port\": 7443,", "\"port\": \"7443\","), false},
      {replace("\"port\": 7443,", "\"port\": 7443.0,"), false},
      {replace("\"port\": 7443,", ""), false},
      {replace("\"kind\": \"kitchen\"", "\"kind\": null"), false},
      {replace("\"kind\": \"kitchen\",", ""), false},
      {replace("\"hosts\": [", "\"hosts\": [1, "), false},
      {"\xEF\xBB\xBF" + good, false},
      {good + "x", false},
      {good + "{}", false},
      {"\f" + good, false},
      {replace(token_hex, token_hex.substr(1)), false},
      {replace(token_hex, "zz" + token_hex.substr(2)), false},
      {replace(token_hex, ""), false},
      {replace("\"tokenProtected\": \"" + token_hex + "\"", "\"tokenProtected\": null"), false},
      {replace(token_hex, std::string(token_hex.size(), '0')), false},
      {"", false},
      {"[]", false},
      {replace("Caf\u00e9", "Caf\xe9"), false},
  };
  int index = 0;
  for (const auto& [bytes, loads] : cases) {
    write("pairing.json", bytes);
    EXPECT_EQ(load_pairing(data_.path()) != nullptr, loads) << "case " << index << ":\n" << bytes;
    EXPECT_EQ(read("pairing.json"), bytes) << "a failed load must leave the file alone";
    ++index;
  }
  // Without tokenProtected the file parses but the station stays unpaired.
  const std::string no_token =
      replace(",\n  \"tokenProtected\": \"" + token_hex + "\"", "");
  // The comma before the member was taken out with it, so the file is still valid JSON and the
  // missing token is all that differs.
  EXPECT_TRUE(parse_pairing_file(no_token).has_value());
  write("pairing.json", no_token);
  EXPECT_EQ(load_pairing(data_.path()), nullptr);
}

// Only a regular file of at most 1 MiB loads: a FIFO in its place is not
// waited on, nor is a device, a folder or a file past the limit read.
TEST_F(PairingStore, OnlyARegularFileOfBoundedSizeLoads) {
  ASSERT_FALSE(save_pairing(data_.path(), sample()));
  const std::string saved = read("pairing.json");
  // Newlines after the object are allowed whitespace, so the padded file differs from a good one
  // in size alone. This one is exactly at the limit; the next is one byte over.
  write("pairing.json", saved + std::string(MAX_PAIRING_FILE_BYTES - saved.size(), '\n'));
  EXPECT_NE(load_pairing(data_.path()), nullptr);
  write("pairing.json", saved + std::string(MAX_PAIRING_FILE_BYTES - saved.size() + 1, '\n'));
  EXPECT_EQ(load_pairing(data_.path()), nullptr);

  const auto file = data_.path() / "pairing.json";
  std::filesystem::remove(file);
  // Reading /dev/zero has no end, so a loader that first read the whole file would not return.
  std::filesystem::create_symlink("/dev/zero", file);
  // The check runs under a time limit, so a load that hangs fails the test instead of stopping the
  // run. The path is copied into the lambda because such a load could outlive this test's members.
  EXPECT_TRUE(test::ends_within([dir = data_.path()] { EXPECT_EQ(load_pairing(dir), nullptr); }));
  std::filesystem::remove(file);
  // A plain open for reading waits on a FIFO until someone opens it for writing, and here no one
  // does.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_TRUE(test::ends_within([dir = data_.path()] { EXPECT_EQ(load_pairing(dir), nullptr); }));
  ::close(::open(file.c_str(), O_WRONLY | O_NONBLOCK));  // a reader left behind by a failure sees the end
}

// The device key is read the same way: a FIFO at its place makes protecting
// fail at once instead of waiting for a writer.
TEST_F(PairingStore, AFifoAsTheDeviceKeyFailsAtOnce) {
  const auto key_file = platform::default_device_key_file();
  // Nothing has been saved yet in this test, so the key's folder has to be made by hand.
  std::filesystem::create_directories(key_file.parent_path());
  ASSERT_EQ(::mkfifo(key_file.c_str(), 0600), 0);
  // Starts with a value, so finding nullopt later proves that the call ran and failed. It is
  // shared so that a call still waiting after the time limit has somewhere to write.
  auto sealed = std::make_shared<std::optional<std::string>>("unset");
  EXPECT_TRUE(test::ends_within([sealed] { *sealed = platform::protect_data("token"); }));
  EXPECT_EQ(*sealed, std::nullopt);
  ::close(::open(key_file.c_str(), O_WRONLY | O_NONBLOCK));
}

TEST_F(PairingStore, FingerprintIsNotValidatedWhenRead) {
  Pairing p = sample();
  // A file like this loads; the check for 64 hex digits belongs to the pair route. Code that uses
  // a loaded fingerprint cannot take its form for granted.
  p.fingerprint = "not a fingerprint";
  ASSERT_EQ(save_pairing(data_.path(), p), std::nullopt);
  EXPECT_NE(load_pairing(data_.path()), nullptr);
}

TEST_F(PairingStore, AFileFromAnotherUserOrPcDoesNotLoad) {
  ASSERT_EQ(save_pairing(data_.path(), sample()), std::nullopt);
  // Another user (or PC) has another key.
  test::TempDir other_config;
  ::setenv("XDG_CONFIG_HOME", other_config.path().c_str(), 1);
  // The file itself is intact and readable. What is missing is the key that sealed the token, and
  // without the token there is no pairing.
  EXPECT_EQ(load_pairing(data_.path()), nullptr);
  EXPECT_FALSE(std::filesystem::exists(other_config.path() / "tavolen-vendaro" / "device-key"))
      << "reading must not create a key";
  ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  // With the first key folder back, the same file loads again, so the failed attempt changed
  // neither file nor key.
  EXPECT_NE(load_pairing(data_.path()), nullptr);
}

TEST_F(PairingStore, ProtectedBytesAreBoundToTheKeyAndIntact) {
  // These calls name a key file of their own instead of using the default one.
  const auto key = config_.path() / "key";
  const auto sealed = platform::protect_data("token", key);
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(platform::unprotect_data(*sealed, key), "token");
  // Because of this, two saves of the same pairing give different files, and sealed values cannot
  // be compared to see whether tokens match.
  EXPECT_NE(platform::protect_data("token", key), sealed) << "a fresh nonce each time";
  std::string tampered = *sealed;
  // Flips a single bit in the last byte. That must give nullopt, not a slightly different token.
  tampered.back() ^= 1;
  EXPECT_EQ(platform::unprotect_data(tampered, key), std::nullopt);
  // No key exists under this name, which is reported the same way as damaged data.
  EXPECT_EQ(platform::unprotect_data(*sealed, config_.path() / "other-key"), std::nullopt);
  EXPECT_EQ(platform::unprotect_data("", key), std::nullopt);
}

TEST_F(PairingStore, SaveFailuresLeaveTheOldFile) {
  ASSERT_EQ(save_pairing(data_.path(), sample()), std::nullopt);
  const std::string before = read("pairing.json");
  // pairing.tmp cannot be written when a folder stands in its place.
  std::filesystem::create_directory(data_.path() / "pairing.tmp");
  // The new pairing is first written to pairing.tmp, so a failure at that stage comes before
  // pairing.json is touched.
  const auto error = save_pairing(data_.path(), sample());
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("(os error "), std::string::npos) << *error;
  EXPECT_EQ(read("pairing.json"), before);
  std::filesystem::remove(data_.path() / "pairing.tmp");

  // No key can be made: the config folder is a file.
  write("not-a-folder", "x");
  ::setenv("XDG_CONFIG_HOME", (data_.path() / "not-a-folder").c_str(), 1);
  // This failure has a fixed text without an error number, unlike the file errors around it.
  EXPECT_EQ(save_pairing(data_.path(), sample()), "Linux could not protect the device key");
  EXPECT_EQ(read("pairing.json"), before);
  ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);

  // A data folder that cannot be created.
  write("blocker", "file");
  // The parent is a regular file, so no folder can be made below it.
  const auto nested = save_pairing(data_.path() / "blocker" / "inner", sample());
  ASSERT_TRUE(nested.has_value());
  EXPECT_NE(nested->find("(os error "), std::string::npos) << *nested;
}

TEST_F(PairingStore, LeftoverTmpIsIgnoredAndOverwritten) {
  ASSERT_EQ(save_pairing(data_.path(), sample()), std::nullopt);
  // Stands for a save that was cut off halfway. Loading looks at pairing.json alone, and the next
  // save must not stumble over the remains.
  write("pairing.tmp", "{half");
  EXPECT_NE(load_pairing(data_.path()), nullptr);
  ASSERT_EQ(save_pairing(data_.path(), sample()), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "pairing.tmp"));
}

// Without a home the data folder lies in the shared temporary folder, where
// another local user can plant things first: a save writes through no link
// and into no folder someone else owns.
TEST_F(PairingStore, APlantedLinkOrAForeignFolderIsNeverWrittenThrough) {
  const test::TempDir elsewhere;
  const auto victim = elsewhere.path() / "victim";
  std::ofstream(victim) << "precious";
  std::filesystem::create_symlink(victim, data_.path() / "pairing.tmp");
  // The save succeeds although a link is in the way: the link is replaced, not followed, so the
  // file it points to keeps its content.
  ASSERT_EQ(save_pairing(data_.path(), sample()), std::nullopt);
  std::ifstream victim_file(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim_file), {}), "precious");
  // Had the link been kept and renamed into place, pairing.json would now be a link to the other
  // file.
  EXPECT_FALSE(std::filesystem::is_symlink(data_.path() / "pairing.json"));
  EXPECT_NE(load_pairing(data_.path()), nullptr);

  // A folder it makes is this user's alone.
  const auto made = data_.path() / "new" / "com.merivo.vendaro";
  // Neither of the two levels exists yet, so the save has to create both.
  ASSERT_EQ(save_pairing(made, sample()), std::nullopt);
  struct stat info {};
  ASSERT_EQ(::stat(made.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // One of ours that others could read or write is closed to them.
  for (const unsigned loose : {0755u, 0777u, 0711u}) {
    ASSERT_EQ(::chmod(made.c_str(), loose), 0);
    ASSERT_EQ(save_pairing(made, sample()), std::nullopt);
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << std::oct << loose;
  }

  // Stands after the checks that work for any user, so those have already run when the rest is
  // skipped.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can hand a folder to another user";
  const auto foreign = data_.path() / "foreign";
  std::filesystem::create_directory(foreign);
  ASSERT_EQ(::chown(foreign.c_str(), 4242, 4242), 0);
  const auto link = data_.path() / "link";
  // The link leads to a folder of our own, but lchown gives the link itself to the other user.
  // This tells a check of the link from a check of its target.
  std::filesystem::create_directory_symlink(elsewhere.path(), link);
  ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
  for (const auto& folder : {foreign, link}) {
    // The test runs as root here, which ordinary permission bits would not stop, so the refusal
    // has to come from looking at the owner.
    EXPECT_EQ(save_pairing(folder, sample()), "Permission denied (os error 13)") << folder;
    // Through the link this also looks into the target folder, where nothing may have been left
    // either.
    EXPECT_FALSE(std::filesystem::exists(folder / "pairing.tmp")) << folder;
    EXPECT_FALSE(std::filesystem::exists(folder / "pairing.json")) << folder;
  }
}

TEST_F(PairingStore, RemoveDeletesEvenAReadOnlyFileAndIgnoresAMissingOne) {
  // Nothing has been saved yet, and on the next line even the folder is missing. Both count as
  // success, since the file is gone either way.
  EXPECT_EQ(remove_pairing_file(data_.path()), std::nullopt);
  EXPECT_EQ(remove_pairing_file(data_.path() / "missing"), std::nullopt);
  ASSERT_EQ(save_pairing(data_.path(), sample()), std::nullopt);
  ::chmod((data_.path() / "pairing.json").c_str(), 0400);
  write("pairing.tmp", "x");
  // Unlinking needs write permission on the folder, not on the file, so mode 0400 does not prevent
  // it.
  EXPECT_EQ(remove_pairing_file(data_.path()), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "pairing.json"));
  // Removing concerns pairing.json alone; a leftover pairing.tmp stays until the next save
  // overwrites it.
  EXPECT_TRUE(std::filesystem::exists(data_.path() / "pairing.tmp"));
}

}  // namespace
}  // namespace vendaro::pairing
