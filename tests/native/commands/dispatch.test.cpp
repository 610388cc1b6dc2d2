// The command names, argument reading and save_csv_file.
#include <gtest/gtest.h>

#include <cerrno>

#include "app/commands/system_commands.h"
#include "platform/os_error.h"
#include "stand_in.h"

namespace vendaro::app {
namespace {

using nlohmann::json;

// Both forms must leave an unknown name untouched: one returns an empty result, the other returns
// false without calling back, so the caller can still answer it.
TEST(Dispatch, OnlyTheFourNamesAreHandled) {
  for (std::string name : {"Save_csv_file", "save_csv_file ", "", "check_lan", "plugin:dialog|save"}) {
    EXPECT_FALSE(dispatch_system_command(name, json::object())) << name;
    bool answered = false;
    EXPECT_FALSE(dispatch_system_command(name, json::object(), [&](CommandReply) { answered = true; }));
    EXPECT_FALSE(answered);
  }
  bool answered = false;
  // True means the command was handled, not that it succeeded. Port 22 passes the argument check,
  // being within 0 to 65535, and is then refused by the command itself, hence the different
  // message.
  EXPECT_TRUE(dispatch_system_command("allow_lan_port", {{"port", 22}}, [&](CommandReply reply) {
    answered = true;
    EXPECT_EQ(reply.error, "invalid port");
  }));
  // Read straight after the call, so this command has to answer before the dispatcher returns.
  EXPECT_TRUE(answered);
}

TEST(Dispatch, ABadArgumentIsAnsweredBeforeAnythingRuns) {
  test::StandIn powershell("powershell.exe");
  // Only the first bad argument is reported, path before contents: a numeric contents without a
  // path yields the missing path. Names are case-sensitive, so "Port" leaves port missing, and
  // 65536 is the first number above the range.
  struct Case {
    const char* command;
    // May be JSON null instead of an object, which reads as having no arguments.
    json args;
    std::string error;
  } cases[] = {
      {"save_csv_file", json::object(),
       "invalid args `path` for command `save_csv_file`: the argument is missing"},
      {"save_csv_file", {{"contents", 1}},
       "invalid args `path` for command `save_csv_file`: the argument is missing"},
      {"save_csv_file", {{"path", 7}, {"contents", "x"}},
       "invalid args `path` for command `save_csv_file`: expected a string, found the number 7"},
      {"save_csv_file", {{"path", "/tmp/x.csv"}},
       "invalid args `contents` for command `save_csv_file`: the argument is missing"},
      {"save_csv_file", {{"path", "/tmp/x.csv"}, {"contents", nullptr}},
       "invalid args `contents` for command `save_csv_file`: expected a string, found null"},
      {"check_lan_network", {{"port", "8080"}},
       "invalid args `port` for command `check_lan_network`: expected an integer from 0 to 65535, "
       "found a string"},
      {"allow_lan_port", {{"port", "8080"}},
       "invalid args `port` for command `allow_lan_port`: expected an integer from 0 to 65535, "
       "found a string"},
      {"allow_lan_port", {{"port", 65536}},
       "invalid args `port` for command `allow_lan_port`: expected an integer from 0 to 65535, "
       "found the number 65536"},
      {"allow_lan_port", {{"port", -1}},
       "invalid args `port` for command `allow_lan_port`: expected an integer from 0 to 65535, "
       "found the number -1"},
      {"allow_lan_port", {{"port", 8080.5}},
       "invalid args `port` for command `allow_lan_port`: expected an integer from 0 to 65535, "
       "found the number 8080.5"},
      {"allow_lan_port", {{"port", true}},
       "invalid args `port` for command `allow_lan_port`: expected an integer from 0 to 65535, "
       "found a boolean"},
      {"allow_lan_port", {{"Port", 8080}},
       "invalid args `port` for command `allow_lan_port`: the argument is missing"},
      {"allow_lan_port", nullptr,
       "invalid args `port` for command `allow_lan_port`: the argument is missing"},
      {"make_network_private", {{"interface", json::array({"Wi-Fi"})}},
       "invalid args `interface` for command `make_network_private`: expected a string, found an "
       "array"},
  };
  for (const auto& c : cases) {
    auto reply = dispatch_system_command(c.command, c.args);
    // An empty result would mean the name was not recognised; stop before it is dereferenced.
    ASSERT_TRUE(reply) << c.command;
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->error, c.error) << c.args.dump();
  }
  // Checked once after the whole table, so a single case that got as far as starting the program
  // would show.
  EXPECT_EQ(powershell.calls(), 0);
}

TEST(Dispatch, ReadsTheArgumentsByName) {
  test::StandIn powershell("powershell.exe");
  powershell.prints(R"({"category":"Public","interface":"Wi-Fi","allowed":false})");
  // Unknown arguments are ignored, and 0 is accepted as the lowest port the reader allows.
  auto reply = dispatch_system_command("check_lan_network", {{"extra", 1}, {"port", 0}});
  ASSERT_TRUE(reply && reply->ok);
  // The port reaches the script as quoted text, so the search includes the quotes and the closing
  // bracket; a bare 0 could match elsewhere.
  EXPECT_NE(powershell.args().at(3).find("-contains '0')"), std::string::npos);

  test::TempDir dir;
  const auto file = dir.path() / "day.csv";
  // Contents comes before path here, so reading by position would swap them.
  reply = dispatch_system_command("save_csv_file", {{"contents", "a,b\n"}, {"path", file.string()}});
  ASSERT_TRUE(reply && reply->ok) << reply->error;
  // Success carries no data; the page receives null.
  EXPECT_TRUE(reply->value.is_null());
  EXPECT_EQ(test::read_file(file), "a,b\n");
}

TEST(SaveCsvFile, WritesTheContentsUnchanged) {
  test::TempDir dir;
  // Mixes a byte order mark, both kinds of line ending, a quoted comma and a two-byte UTF-8
  // letter. Newline translation or re-encoding on the way to disk would change the bytes.
  const std::string contents = "\xEF\xBB\xBFTable,Total\r\n\"T1, garden\",1250.00\r\nCaf\xC3\xA9,0\n";
  const auto file = dir.path() / "sales.CSV";
  auto reply = save_csv_file(file.string(), contents);
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(test::read_file(file), contents);
}

TEST(SaveCsvFile, ReplacesTheWholeOfAnExistingFile) {
  test::TempDir dir;
  const auto file = dir.path() / "sales.csv";
  // Longer than what follows on purpose: writing 6 bytes over 10000 without truncating would leave
  // 9994 old ones behind.
  test::write_file(file, std::string(10000, 'x'));
  ASSERT_TRUE(save_csv_file(file.string(), "short\n").ok);
  EXPECT_EQ(test::read_file(file), "short\n");
  // Empty contents are a valid report and leave an empty file, not an error.
  ASSERT_TRUE(save_csv_file(file.string(), "").ok);
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

TEST(SaveCsvFile, RefusesRelativePathsAndOtherExtensions) {
  test::TempDir dir;
  const std::string base = dir.path().string() + "/";
  // A bare ".csv" is refused because a leading dot starts a file name, not an extension. "..csv"
  // further down passes, since its name is "." and its extension ".csv".
  for (std::string path : {std::string("sales.csv"), std::string("./sales.csv"), base + "sales.txt",
                           base + "sales.csvx", base + "sales.cs", base + "sales", base + ".csv",
                           base + "sales.csv.txt", base + "csv", base + "sales.c\xC3\xA9v", base + "..",
                           std::string("")}) {
    auto reply = save_csv_file(path, "x");
    EXPECT_FALSE(reply.ok) << path;
    EXPECT_EQ(reply.error, "Reports can only be saved as .csv files.") << path;
  }
  // The system would read the path only up to its NUL and write notes.txt.
  for (std::string path : {base + std::string("notes.txt\0.csv", 14), base + std::string("a\0/b.csv", 8)}) {
    // These paths are built with explicit lengths, 14 and 8, because a plain literal would end at
    // the NUL and never test it.
    auto reply = save_csv_file(path, "x");
    EXPECT_EQ(reply.error, "Reports can only be saved as .csv files.");
  }
  // Has to come before the two accepted saves below, which do create files here.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // A relative path would have landed in the working directory, outside the temporary folder
  // checked above.
  EXPECT_FALSE(std::filesystem::exists("sales.csv"));
  // Only the extension's letter case is free.
  EXPECT_TRUE(save_csv_file(base + "a.CsV", "x").ok);
  EXPECT_TRUE(save_csv_file(base + "..csv", "x").ok);
}

TEST(SaveCsvFile, ReportsWhyTheFileCouldNotBeWritten) {
#ifdef _WIN32
  // The same two situations carry different codes per system: opening a folder for writing is
  // "access denied" on Windows and "is a directory" on POSIX.
  const int no_folder = ERROR_PATH_NOT_FOUND, is_folder = ERROR_ACCESS_DENIED;
#else
  const int no_folder = ENOENT, is_folder = EISDIR;
#endif
  test::TempDir dir;
  auto reply = save_csv_file((dir.path() / "missing" / "sales.csv").string(), "x");
  EXPECT_FALSE(reply.ok);
  // The expected text comes from the same helper, so the test does not depend on the system's
  // wording.
  EXPECT_EQ(reply.error, "Could not save the file: " + platform::os_error_text(no_folder));
  // A missing parent folder is reported, not created.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));

  // The folder's name passes the extension check, so the refusal comes from the system when the
  // file is opened.
  std::filesystem::create_directory(dir.path() / "folder.csv");
  reply = save_csv_file((dir.path() / "folder.csv").string(), "x");
  EXPECT_EQ(reply.error, "Could not save the file: " + platform::os_error_text(is_folder));
}

}  // namespace
}  // namespace vendaro::app
