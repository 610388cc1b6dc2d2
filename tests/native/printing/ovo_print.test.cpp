// The printing routes and the runner through the real ovo-print: with no
// print server at all, and with a private cupsd whose queue keeps each job.
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "print_helper/escpos.h"
#include "printing/helper_runner.h"
#include "printing/settings_file.h"
#include "printing/test_page.h"
#include "private_cups.h"
#include "stand_in_helper.h"
#include "support/http_client.h"
#include "support/relay_fixture.h"

namespace vendaro::printing {
namespace {

using namespace std::chrono_literals;
namespace bhttp = boost::beast::http;
using print_helper::test::PrivateCups;
using test::read_file;
using test::TempDir;

const std::filesystem::path OVO_PRINT = OVO_PRINT_PATH;

// Points every CUPS client of this process and its children at `server`.
class CupsEnvironment {
 public:
  explicit CupsEnvironment(const std::vector<std::pair<std::string, std::string>>& vars) {
    for (const auto& name : PrivateCups::unset_env()) ::unsetenv(name.c_str());
    for (const auto& [name, value] : vars) ::setenv(name.c_str(), value.c_str(), 1);
    ::unsetenv("COMPUTERNAME");
  }
};

class RealHelper : public ::testing::Test {
 protected:
  void start() {
    station::StationOptions with_helper;
    with_helper.print_helper = std::make_shared<PrintHelper>(OVO_PRINT);
    relay_.emplace(data_.path(), relay::RelayOptions{}, with_helper);
  }
  test::HttpResponse get(const std::string& target) {
    return test::http_request(relay_->port(), bhttp::verb::get, target);
  }
  test::HttpResponse send(bhttp::verb method, const std::string& target, const std::string& body) {
    return test::http_request(relay_->port(), method, target, {{"Content-Type", "application/json"}}, body);
  }
  TempDir data_;
  std::optional<test::RunningRelay> relay_;
};

TEST_F(RealHelper, WithoutAPrintServerThereAreNoPrinters) {
  TempDir nowhere;
  CupsEnvironment cups({{"CUPS_SERVER", (nowhere.path() / "cups.sock").string()}, {"HOME", nowhere.path().string()}});
  PrintHelper helper(OVO_PRINT);
  EXPECT_EQ(helper.run_helper_process({"list", "more", "words"}, std::nullopt),
            HelperResult(nlohmann::json{{"printers", nlohmann::json::array()}}));
  EXPECT_EQ(helper.run_helper_process({"LIST"}, std::nullopt),
            HelperResult(HelperFailure{"usage: ovo-print list | paper <printer> | print <printer> <kind> <document> "
                                       "(the text on standard input)"}));

  start();
  auto printers = get("/kesta/printers");
  EXPECT_EQ(printers.body(), R"({"available":true,"printers":[]})");
  auto paper = get("/kesta/paper?printer=+Bar+");
  EXPECT_EQ(paper.body(), R"({"columns":32,"found":false})");
  auto save = send(bhttp::verb::put, "/kesta/settings", R"({"billPrinter":{"mode":"local","printerName":"Bar"}})");
  EXPECT_EQ(save.result_int(), 422);
  EXPECT_NE(save.body().find("PRINTER_NOT_FOUND"), std::string::npos) << save.body();

  // A choice stored earlier, whose printer is gone: the helper's own sentence.
  ASSERT_EQ(save_settings_file(data_.path(), {"local", "Bar", "thermal"}), std::nullopt);
  auto print = send(bhttp::verb::post, "/kesta/print", R"({"text":"Bill 7\n"})");
  EXPECT_EQ(print.result_int(), 502);
  auto answer = nlohmann::json::parse(print.body());
  EXPECT_EQ(answer["error"]["code"], "PRINT_FAILED");
  EXPECT_NE(answer["error"]["message"].get<std::string>().find("\"Bar\""), std::string::npos) << print.body();
}

TEST_F(RealHelper, TheTestPageComesOutOfTheChosenQueue) {
  if (!PrivateCups::installed()) GTEST_SKIP() << "cupsd is not installed";
  PrivateCups server;
  const auto captured = server.dir() / "bar.bin";
  server.add_capture_queue("Bar", captured);
  CupsEnvironment cups(server.client_env());
  start();

  auto printers = nlohmann::json::parse(get("/kesta/printers").body());
  ASSERT_EQ(printers["printers"].size(), 1u) << printers.dump();
  EXPECT_EQ(printers["printers"][0]["name"], "Bar");

  auto save = send(bhttp::verb::put, "/kesta/settings",
                   R"({"billPrinter":{"mode":"local","printerName":" Bar ","printerKind":"escpos"}})");
  EXPECT_EQ(save.body(),
            R"({"billPrinter":{"mode":"local","printerKind":"escpos","printerName":"Bar"},"printingAvailable":true})");

  auto print = send(bhttp::verb::post, "/kesta/print", R"({"test":true})");
  EXPECT_EQ(print.body(), R"({"printed":true})");
  ASSERT_TRUE(print_helper::test::wait_for_file(captured, std::chrono::seconds(20)));
  EXPECT_EQ(read_file(captured), print_helper::build_escpos(printer_test_page("this PC", "Bar", "escpos")));
}

}  // namespace
}  // namespace vendaro::printing
