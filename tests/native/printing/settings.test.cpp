#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "printing/bill_printer.h"
#include "printing/settings_file.h"
#include "stand_in_helper.h"
#include "support/eventually.h"

namespace vendaro::printing {

void PrintTo(const BillPrinterChoice& c, std::ostream* os) {
  *os << "{" << c.mode << ", \"" << c.printerName << "\", " << c.printerKind << "}";
}

namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

using Checked = std::variant<BillPrinterChoice, std::string>;

// 200 characters that take 600 bytes of UTF-8.
std::string rupees(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += "\xE2\x82\xB9";
  return out;
}

TEST(BillPrinterCheck, KindFirstThenModeThenName) {
  struct Case {
    BillPrinterChoice given;
    Checked expected;
  } cases[] = {
      {{"", "", ""}, BillPrinterChoice{"main", "", "thermal"}},
      {{"main", "Bar Printer", "normal"}, BillPrinterChoice{"main", "", "normal"}},
      {{"main", "", " escpos\t"}, BillPrinterChoice{"main", "", "escpos"}},
      {{"main", "", "\u3000"}, BillPrinterChoice{"main", "", "thermal"}},
      {{"main", "", "Thermal"}, std::string("Choose the printer type.")},
      {{"nowhere", "", "ESCPOS"}, std::string("Choose the printer type.")},
      {{" local", "Bar", "thermal"}, std::string("Choose where the bills print.")},
      {{"Local", "Bar", "thermal"}, std::string("Choose where the bills print.")},
      {{"MAIN", "", "thermal"}, std::string("Choose where the bills print.")},
      {{"local", "", "thermal"}, std::string("Choose a printer of this PC.")},
      {{"local", " \n\u00A0", "thermal"}, std::string("Choose a printer of this PC.")},
      {{"local", "  Bar Printer \t", "normal"}, BillPrinterChoice{"local", "Bar Printer", "normal"}},
      {{"local", rupees(200), "thermal"}, BillPrinterChoice{"local", rupees(200), "thermal"}},
      {{"local", " " + rupees(200) + " ", "thermal"}, BillPrinterChoice{"local", rupees(200), "thermal"}},
      {{"local", rupees(201), "thermal"}, std::string("The printer name is too long.")},
  };
  for (const auto& c : cases) {
    auto got = validate_bill_printer(c.given);
    EXPECT_EQ(got, c.expected) << c.given.mode << " / " << c.given.printerName << " / " << c.given.printerKind;
  }
}

TEST(SettingsFile, IsWrittenInItsExactLayout) {
  EXPECT_EQ(settings_file_text({"local", "Bar \"Front\"\\\x01 \xE2\x82\xB9", "escpos"}),
            "{\n"
            "  \"billPrinter\": {\n"
            "    \"mode\": \"local\",\n"
            "    \"printerName\": \"Bar \\\"Front\\\"\\\\\\u0001 \xE2\x82\xB9\",\n"
            "    \"printerKind\": \"escpos\"\n"
            "  }\n"
            "}");
}

TEST(SettingsFile, SavesThroughATemporaryFileAndReadsBack) {
  TempDir dir;
  auto folder = dir.path() / "new" / "com.merivo.vendaro";
  EXPECT_EQ(load_settings(folder), default_bill_printer());

  BillPrinterChoice choice{"local", "Kitchen \xE2\x82\xB9", "normal"};
  EXPECT_EQ(save_settings_file(folder, choice), std::nullopt);
  EXPECT_EQ(read_file(folder / "settings.json"), settings_file_text(choice));
  EXPECT_FALSE(std::filesystem::exists(folder / "settings.tmp"));
  EXPECT_EQ(load_settings(folder), choice);

  // A tmp file left by an interrupted save is neither read nor in the way.
  write_file(folder / "settings.tmp", "{\"billPrinter\":{\"mode\":\"main\"");
  EXPECT_EQ(load_settings(folder), choice);
  EXPECT_EQ(save_settings_file(folder, default_bill_printer()), std::nullopt);
  EXPECT_EQ(load_settings(folder), default_bill_printer());
}

TEST(SettingsFile, ASaveThatCannotFinishLeavesTheOldFile) {
  TempDir dir;
  BillPrinterChoice old{"local", "Bar", "thermal"};
  ASSERT_EQ(save_settings_file(dir.path(), old), std::nullopt);

  std::filesystem::create_directory(dir.path() / "settings.tmp");
  EXPECT_EQ(save_settings_file(dir.path(), default_bill_printer()), "Is a directory (os error 21)");
  EXPECT_EQ(load_settings(dir.path()), old);
  std::filesystem::remove(dir.path() / "settings.tmp");

  write_file(dir.path() / "plain-file", "");
  auto error = save_settings_file(dir.path() / "plain-file" / "data", old);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("(os error 20)"), std::string::npos) << *error;
}

TEST(SettingsFile, APlantedLinkIsNeverWrittenThrough) {
  TempDir dir, elsewhere;
  write_file(elsewhere.path() / "victim", "precious");
  std::filesystem::create_symlink(elsewhere.path() / "victim", dir.path() / "settings.tmp");
  const BillPrinterChoice choice{"local", "Bar", "thermal"};
  ASSERT_EQ(save_settings_file(dir.path(), choice), std::nullopt);
  EXPECT_EQ(read_file(elsewhere.path() / "victim"), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "settings.json"));
  EXPECT_EQ(load_settings(dir.path()), choice);
}

TEST(SettingsFile, AnythingNotUnderstoodReadsAsTheDefault) {
  const BillPrinterChoice bar{"local", "Bar", "escpos"};
  const std::string good = R"({"billPrinter":{"mode":"local","printerName":"Bar","printerKind":"escpos"}})";
  struct Case {
    const char* what;
    std::string bytes;
    BillPrinterChoice expected;
  } cases[] = {
      {"compact", good, bar},
      {"white space around", "\n\t " + good + " \r\n", bar},
      {"unknown members", R"({"theme":"dark","billPrinter":{"mode":"local","printerName":"Bar","printerKind":"escpos","x":1}})", bar},
      {"members missing", R"({"billPrinter":{"mode":"local","printerName":" Bar "}})", {"local", "Bar", "thermal"}},
      {"no billPrinter", "{}", default_bill_printer()},
      {"byte-order mark", "\xEF\xBB\xBF" + good, default_bill_printer()},
      {"text after the object", good + "\nx", default_bill_printer()},
      {"second object", good + good, default_bill_printer()},
      {"cut short", good.substr(0, good.size() - 1), default_bill_printer()},
      {"empty", "", default_bill_printer()},
      {"not an object", "[]", default_bill_printer()},
      {"null name", R"({"billPrinter":{"mode":"local","printerName":null}})", default_bill_printer()},
      {"number kind", R"({"billPrinter":{"mode":"main","printerKind":1}})", default_bill_printer()},
      {"billPrinter null", R"({"billPrinter":null})", default_bill_printer()},
      {"repeated member", R"({"billPrinter":{"mode":"local","mode":"local","printerName":"Bar"}})",
       default_bill_printer()},
      {"local without a name", R"({"billPrinter":{"mode":"local","printerName":"  "}})", default_bill_printer()},
      {"unknown kind", R"({"billPrinter":{"mode":"local","printerName":"Bar","printerKind":"laser"}})",
       default_bill_printer()},
      {"name of 200 characters",
       R"({"billPrinter":{"mode":"local","printerName":")" + rupees(200) + "\"}}", {"local", rupees(200), "thermal"}},
      {"name of 201 characters", R"({"billPrinter":{"mode":"local","printerName":")" + rupees(201) + "\"}}",
       default_bill_printer()},
      {"not UTF-8", "{\"billPrinter\":{\"mode\":\"local\",\"printerName\":\"B\xE9r\"}}", default_bill_printer()},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir.path() / "settings.json", c.bytes);
    EXPECT_EQ(load_settings(dir.path()), c.expected) << c.what;
  }
  TempDir folder_as_file;
  std::filesystem::create_directory(folder_as_file.path() / "settings.json");
  EXPECT_EQ(load_settings(folder_as_file.path()), default_bill_printer());
}

// Read on every GET and print: a FIFO in the file's place reads as the
// default at once, and so does a file past 1 MiB, whatever it holds.
TEST(SettingsFile, OnlyARegularFileOfAtMostOneMebibyteIsRead) {
  const std::string good = R"({"billPrinter":{"mode":"local","printerName":"Bar","printerKind":"escpos"}})";
  const BillPrinterChoice bar{"local", "Bar", "escpos"};
  TempDir dir;
  const auto file = dir.path() / "settings.json";
  write_file(file, good + std::string((1 << 20) - good.size(), ' '));
  EXPECT_EQ(load_settings(dir.path()), bar);
  write_file(file, good + std::string((1 << 20) - good.size() + 1, ' '));
  EXPECT_EQ(load_settings(dir.path()), default_bill_printer());

  std::filesystem::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  auto loaded = std::make_shared<BillPrinterChoice>();
  EXPECT_TRUE(test::ends_within([folder = dir.path(), loaded] { *loaded = load_settings(folder); }));
  EXPECT_EQ(*loaded, default_bill_printer());
  ::close(::open(file.c_str(), O_WRONLY | O_NONBLOCK));  // a reader left behind by a failure sees the end
}

}  // namespace
}  // namespace vendaro::printing
