// The printing routes of a real relay, with stand-in helpers.
#include <cstdlib>
#include <optional>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "printing/helper_runner.h"
#include "printing/settings_file.h"
#include "printing/test_page.h"
#include "stand_in_helper.h"
#include "support/http_client.h"
#include "support/relay_fixture.h"

namespace vendaro::printing {
namespace {

using namespace std::chrono_literals;
namespace bhttp = boost::beast::http;
using test::HttpResponse;
using test::read_file;
using test::StandInHelper;
using test::TempDir;
using test::write_file;
using test::write_script;

const std::string NOT_AVAILABLE =
    R"({"error":{"code":"LOCAL_PRINTING_UNAVAILABLE","message":"Printing on this PC's own printer is not available in this copy of Vendaro."}})";
const std::string NOT_CHOSEN =
    R"({"error":{"code":"LOCAL_PRINTER_NOT_CHOSEN","message":"No printer of this PC is chosen for bills. Open Settings and choose one."}})";
const std::string NOTHING_TO_PRINT =
    R"({"error":{"code":"VALIDATION_FAILED","message":"There is nothing to print."}})";

std::string error_body(const std::string& code, const std::string& message) {
  return nlohmann::json{{"error", {{"code", code}, {"message", message}}}}.dump();
}

// A helper whose blocking task ends abnormally.
class BrokenHelper : public PrintHelper {
 public:
  BrokenHelper() : PrintHelper("ovo-print") {}
  HelperResult run_helper_process(const std::vector<std::string>&, const std::optional<std::string>&) const override {
    throw std::runtime_error("lost");
  }
};

class PrintingRelay : public ::testing::Test {
 protected:
  void start(std::shared_ptr<PrintHelper> helper) {
    relay_.reset();
    station::StationOptions with_helper;
    with_helper.print_helper = helper;
    relay_.emplace(data_.path(), relay::RelayOptions{}, with_helper);
  }
  void start_with_stand_in(std::chrono::milliseconds limit = 20s) {
    start(std::make_shared<PrintHelper>(stand_in_.path(), limit));
  }
  void start_with_script(const std::string& body, std::chrono::milliseconds limit = 20s) {
    start(std::make_shared<PrintHelper>(write_script(scripts_.path() / "helper", body), limit));
  }
  void choose(const BillPrinterChoice& choice) { ASSERT_EQ(save_settings_file(data_.path(), choice), std::nullopt); }

  HttpResponse get(const std::string& target) { return test::http_request(relay_->port(), bhttp::verb::get, target); }
  HttpResponse send(bhttp::verb method, const std::string& target, const std::string& body) {
    return test::http_request(relay_->port(), method, target, {{"Content-Type", "application/json"}}, body);
  }
  HttpResponse put_settings(const std::string& body) { return send(bhttp::verb::put, "/kesta/settings", body); }
  HttpResponse print(const std::string& body) { return send(bhttp::verb::post, "/kesta/print", body); }
  HttpResponse print(const char* body) { return print(std::string(body)); }
  HttpResponse print(const nlohmann::json& body) { return print(body.dump()); }

  TempDir data_;
  TempDir scripts_;
  StandInHelper stand_in_;
  std::optional<test::RunningRelay> relay_;
};

void expect_answer(const HttpResponse& response, unsigned status, const std::string& body) {
  EXPECT_EQ(response.result_int(), status) << response.body();
  EXPECT_EQ(response.body(), body);
  EXPECT_EQ(response[bhttp::field::content_type], "application/json");
}

void expect_plain(const HttpResponse& response, unsigned status, const std::string& body) {
  EXPECT_EQ(response.result_int(), status) << response.body();
  EXPECT_EQ(response.body(), body);
  EXPECT_EQ(response[bhttp::field::content_type], "text/plain; charset=utf-8");
}

// ---- /kesta/settings ----

TEST_F(PrintingRelay, SettingsStartAtTheDefaultAndSayWhetherPrintingIsAvailable) {
  start(nullptr);
  expect_answer(get("/kesta/settings"), 200,
                R"({"billPrinter":{"mode":"main","printerKind":"thermal","printerName":""},"printingAvailable":false})");
  start_with_stand_in();
  expect_answer(get("/kesta/settings"), 200,
                R"({"billPrinter":{"mode":"main","printerKind":"thermal","printerName":""},"printingAvailable":true})");
}

TEST_F(PrintingRelay, SettingsShowTheStoredChoiceEvenWithoutAHelper) {
  choose({"local", "Bar Printer", "escpos"});
  start(nullptr);
  expect_answer(get("/kesta/settings"), 200,
                R"({"billPrinter":{"mode":"local","printerKind":"escpos","printerName":"Bar Printer"},"printingAvailable":false})");
}

TEST_F(PrintingRelay, SavingMainNeverAsksTheHelper) {
  start_with_stand_in();
  expect_answer(put_settings("{}"), 200,
                R"({"billPrinter":{"mode":"main","printerKind":"thermal","printerName":""},"printingAvailable":true})");
  EXPECT_EQ(read_file(data_.path() / "settings.json"), settings_file_text(default_bill_printer()));

  expect_answer(put_settings(R"({"billPrinter":{"mode":"main","printerName":"Bar","printerKind":"normal"}})"), 200,
                R"({"billPrinter":{"mode":"main","printerKind":"normal","printerName":""},"printingAvailable":true})");
  EXPECT_EQ(load_settings(data_.path()), (BillPrinterChoice{"main", "", "normal"}));
  EXPECT_EQ(stand_in_.runs(), 0);

  start(nullptr);  // and without any helper
  expect_answer(put_settings(R"({"billPrinter":{"mode":""}})"), 200,
                R"({"billPrinter":{"mode":"main","printerKind":"thermal","printerName":""},"printingAvailable":false})");
}

TEST_F(PrintingRelay, SavingLocalNeedsThePrinterInTheHelpersList) {
  stand_in_.set_list(
      R"({"printers":[{"connection":"usb","isDefault":true,"name":"Bar Printer","port":"USB001"},)"
      R"({"connection":"other","isDefault":false,"name":" Spaced ","port":"Ne01:"}]})");
  start_with_stand_in();
  expect_answer(put_settings(R"({"billPrinter":{"mode":"local","printerName":"  Bar Printer\t","printerKind":" escpos "}})"),
                200,
                R"({"billPrinter":{"mode":"local","printerKind":"escpos","printerName":"Bar Printer"},"printingAvailable":true})");
  EXPECT_EQ(stand_in_.words(), std::vector<std::string>{"list"});
  EXPECT_EQ(read_file(data_.path() / "settings.json"),
            settings_file_text({"local", "Bar Printer", "escpos"}));

  const std::string not_found = error_body(
      "PRINTER_NOT_FOUND", "That printer is not on this PC. Plug it in and choose it from the list.");
  for (const char* name : {"bar printer", " Spaced ", "Kitchen"}) {
    expect_answer(put_settings(nlohmann::json{{"billPrinter", {{"mode", "local"}, {"printerName", name}}}}.dump()), 422,
                  not_found);
  }
  EXPECT_EQ(load_settings(data_.path()), (BillPrinterChoice{"local", "Bar Printer", "escpos"}));
}

TEST_F(PrintingRelay, SavingRefusesAChoiceThatIsNotValid) {
  std::string rupees;
  for (int i = 0; i < 201; ++i) rupees += "\xE2\x82\xB9";
  start_with_stand_in();
  struct Case {
    std::string body;
    std::string message;
  } cases[] = {
      {R"({"billPrinter":{"mode":"nowhere","printerKind":"THERMAL"}})", "Choose the printer type."},
      {R"({"billPrinter":{"mode":" local","printerName":"Bar"}})", "Choose where the bills print."},
      {R"({"billPrinter":{"mode":"Local","printerName":"Bar"}})", "Choose where the bills print."},
      {R"({"billPrinter":{"mode":"local","printerName":" \n "}})", "Choose a printer of this PC."},
      {R"({"billPrinter":{"mode":"local","printerName":")" + rupees + "\"}}", "The printer name is too long."},
  };
  for (const auto& c : cases) expect_answer(put_settings(c.body), 422, error_body("VALIDATION_FAILED", c.message));
  EXPECT_EQ(stand_in_.runs(), 0);
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "settings.json"));
}

TEST_F(PrintingRelay, SavingAWrongShapeIsRefusedInPlainText) {
  start_with_stand_in();
  const std::string prefix = "Failed to deserialize the JSON body into the target type: ";
  expect_plain(put_settings(R"({"billPrinter":{"mode":null}})"), 422,
               prefix + "invalid type: null, expected a string");
  expect_plain(put_settings(R"({"billPrinter":{"printerName":7}})"), 422,
               prefix + "invalid type: integer `7`, expected a string");
  expect_plain(put_settings(R"({"billPrinter":"local"})"), 422,
               prefix + "invalid type: string \"local\", expected struct BillPrinterChoice");
  expect_plain(put_settings("[]"), 422, prefix + "invalid type: sequence, expected struct KestaSettings");
  EXPECT_EQ(put_settings(R"({"billPrinter":{"mode":"main","mode":"local"}})").result_int(), 422);
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "settings.json"));
}

TEST_F(PrintingRelay, SavingLocalWithoutAWorkingHelperFails) {
  const std::string body = R"({"billPrinter":{"mode":"local","printerName":"Bar"}})";
  start(nullptr);
  expect_answer(put_settings(body), 501, NOT_AVAILABLE);

  stand_in_.set_list(R"({"error":"The print spooler is not running."})");
  start_with_stand_in();
  expect_answer(put_settings(body), 502, error_body("PRINT_FAILED", "The print spooler is not running."));
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "settings.json"));
}

TEST_F(PrintingRelay, ASaveThatCannotBeWrittenKeepsTheOldChoice) {
  choose({"local", "Bar", "thermal"});
  std::filesystem::create_directory(data_.path() / "settings.tmp");
  start(nullptr);
  expect_answer(put_settings("{}"), 500,
                error_body("KESTA_ERROR", "Could not save the settings: Is a directory (os error 21)"));
  EXPECT_EQ(load_settings(data_.path()), (BillPrinterChoice{"local", "Bar", "thermal"}));
}

// ---- /kesta/printers ----

TEST_F(PrintingRelay, PrintersWithoutAHelperAreNotAvailable) {
  start(nullptr);
  expect_answer(get("/kesta/printers"), 200, R"({"available":false,"printers":[]})");
}

TEST_F(PrintingRelay, PrintersPassTheHelpersListOnUnchanged) {
  start_with_stand_in();
  const std::string two =
      R"([{"connection":"usb","isDefault":false,"name":"Bar","port":"USB001"},)"
      R"({"connection":"network","isDefault":true,"name":"Kitchen \"K1\"","port":"IP_10.0.0.5"}])";
  struct Case {
    std::string helper_answer;
    std::string printers;
  } cases[] = {
      {"{\"printers\":" + two + "}", two},
      {R"({"printers":[]})", "[]"},
      {R"({"printers":"not a list"})", R"("not a list")"},
      {R"({"other":1})", "[]"},
      {"[1,2]", "[]"},
  };
  for (const auto& c : cases) {
    stand_in_.set_list(c.helper_answer);
    expect_answer(get("/kesta/printers"), 200, R"({"available":true,"printers":)" + c.printers + "}");
    EXPECT_EQ(stand_in_.words(), std::vector<std::string>{"list"});
  }
  stand_in_.set_list("Spooler says hello");
  expect_answer(get("/kesta/printers"), 502, error_body("PRINT_FAILED", HELPER_NO_ANSWER));
}

// ---- /kesta/paper ----

TEST_F(PrintingRelay, PaperNeedsExactlyOnePrinterInTheQuery) {
  start_with_stand_in();
  expect_plain(get("/kesta/paper"), 400, "Failed to deserialize query string: missing field `printer`");
  expect_plain(get("/kesta/paper?name=Bar"), 400, "Failed to deserialize query string: missing field `printer`");
  expect_plain(get("/kesta/paper?printer=Bar&printer=Kitchen"), 400,
               "Failed to deserialize query string: duplicate field `printer`");
  EXPECT_EQ(stand_in_.runs(), 0);
}

TEST_F(PrintingRelay, PaperProbesTheNameAsDecodedAndPassesTheAnswerOn) {
  const std::string paper =
      R"({"columns":42,"found":true,"paperMm":80.0,"paperName":"Roll 80 mm","printableMm":72.07093048095703})";
  stand_in_.set_paper(paper);
  start_with_stand_in();  // the choice (mode main) is not consulted
  expect_answer(get("/kesta/paper?printer=Bar+Printer%2B1%20&other=x"), 200, paper);
  EXPECT_EQ(stand_in_.words(), (std::vector<std::string>{"paper", "Bar Printer+1 "}));

  stand_in_.set_paper(R"({"columns":32,"found":false})");
  expect_answer(get("/kesta/paper?printer="), 200, R"({"columns":32,"found":false})");
  EXPECT_EQ(stand_in_.words(), (std::vector<std::string>{"paper", ""}));
  // Escaped bytes that are not UTF-8 cannot name a printer; they arrive replaced.
  expect_answer(get("/kesta/paper?printer=Caf%E9%20%E2%82%B9"), 200, R"({"columns":32,"found":false})");
  EXPECT_EQ(stand_in_.words(), (std::vector<std::string>{"paper", "Caf\xEF\xBF\xBD \xE2\x82\xB9"}));

  start(nullptr);
  expect_answer(get("/kesta/paper?printer=Bar"), 501, NOT_AVAILABLE);
}

// ---- /kesta/print ----

TEST_F(PrintingRelay, PrintingNeedsAPrinterOfThisPcChosen) {
  start_with_stand_in();
  expect_answer(print(R"({"test":true})"), 409, NOT_CHOSEN);
  expect_answer(print(R"({"text":"Bill 7"})"), 409, NOT_CHOSEN);
  choose({"main", "", "normal"});
  expect_answer(print(R"({"test":true})"), 409, NOT_CHOSEN);
  write_file(data_.path() / "settings.json", R"({"billPrinter":{"mode":"local","printerName":""}})");
  expect_answer(print(R"({"text":"Bill 7"})"), 409, NOT_CHOSEN);
  EXPECT_EQ(stand_in_.runs(), 0);
}

TEST_F(PrintingRelay, PrintingSendsTheTextToTheChosenPrinter) {
  choose({"local", "Bar Printer", "normal"});
  start_with_stand_in();
  const std::string ticket = "\x1D" "D:32\n\x1D" "T:Table 4\n  Paneer tikka   \xE2\x82\xB9 240.00\n\n";
  expect_answer(print(nlohmann::json{{"text", ticket}, {"document", "KOT 12"}}), 200, R"({"printed":true})");
  EXPECT_EQ(stand_in_.words(), (std::vector<std::string>{"print", "Bar Printer", "normal", "KOT 12"}));
  EXPECT_EQ(stand_in_.input(), ticket);
}

TEST_F(PrintingRelay, PrintingRefusesAnEmptyText) {
  choose({"local", "Bar", "thermal"});
  start_with_stand_in();
  for (const char* body : {"{}", R"({"text":null})", R"({"text":""})", R"({"text":" \n\t\r\n"})",
                           R"({"test":false,"text":"\u3000"})"})
    expect_answer(print(std::string(body)), 422, NOTHING_TO_PRINT);
  EXPECT_EQ(stand_in_.runs(), 0);
}

TEST_F(PrintingRelay, PrintingLimitsTheSizeOfTheText) {
  choose({"local", "Bar", "thermal"});
  start_with_stand_in();
  std::string text(204'800 - 3, 'x');
  text += "\xE2\x82\xB9";
  expect_answer(print(nlohmann::json{{"text", text}}), 200, R"({"printed":true})");
  EXPECT_EQ(stand_in_.input(), text);

  expect_answer(print(nlohmann::json{{"text", text + "y"}}), 413,
                error_body("TOO_LARGE", "That is too much to print at once."));
  EXPECT_EQ(stand_in_.runs(), 1);

  // Over the body limit the framework refuses before the route runs.
  expect_plain(print(nlohmann::json{{"text", std::string(2'097'152, 'x')}}), 413,
               "Failed to buffer the request body: length limit exceeded");
}

TEST_F(PrintingRelay, PrintingNamesTheDocument) {
  choose({"local", "Bar", "escpos"});
  start_with_stand_in();
  std::string hundred, eighty;
  for (int i = 0; i < 100; ++i) hundred += i < 80 ? "\xC3\xA9" : "z";
  for (int i = 0; i < 80; ++i) eighty += "\xC3\xA9";
  struct Case {
    nlohmann::json document;  // null: absent
    bool absent;
    std::string expected;
  } cases[] = {
      {nullptr, true, "Tavolen bill"},
      {nullptr, false, "Tavolen bill"},
      {"", false, "Tavolen bill"},
      {" Bill 7 ", false, " Bill 7 "},
      {hundred, false, eighty},
      {std::string(80, ' ') + "Bill 7", false, "Tavolen bill"},
  };
  for (const auto& c : cases) {
    nlohmann::json body{{"text", "Bill"}};
    if (!c.absent) body["document"] = c.document;
    expect_answer(print(body), 200, R"({"printed":true})");
    EXPECT_EQ(stand_in_.words(), (std::vector<std::string>{"print", "Bar", "escpos", c.expected})) << body.dump();
  }
}

TEST_F(PrintingRelay, TheTestPageIsPrintedByteForByteAndTheTextIgnored) {
  ::unsetenv("COMPUTERNAME");
  choose({"local", "Bar Printer", "escpos"});
  start_with_stand_in();
  expect_answer(print(nlohmann::json{{"test", true}, {"text", std::string(300'000, 'x')}}), 200, R"({"printed":true})");
  EXPECT_EQ(stand_in_.words(), (std::vector<std::string>{"print", "Bar Printer", "escpos", "Tavolen bill"}));
  EXPECT_EQ(stand_in_.input(),
            "Vendaro printer test\n"
            "--------------------------------\n"
            "This PC: this PC\n"
            "Printer: Bar Printer\n"
            "Type: Thermal - direct ESC/POS\n"
            "\n"
            "If you can read this, bills printed\n"
            "from this PC will come out here.\n");

  ::setenv("COMPUTERNAME", "TILL-2", 1);
  choose({"local", "Kitchen", "normal"});
  expect_answer(print(R"({"test":true,"document":"Test page"})"), 200, R"({"printed":true})");
  ::unsetenv("COMPUTERNAME");
  EXPECT_EQ(stand_in_.words(), (std::vector<std::string>{"print", "Kitchen", "normal", "Test page"}));
  EXPECT_EQ(stand_in_.input(), printer_test_page("TILL-2", "Kitchen", "normal"));
}

TEST_F(PrintingRelay, PrintingAWrongShapeIsRefusedInPlainText) {
  choose({"local", "Bar", "thermal"});
  start_with_stand_in();
  const std::string prefix = "Failed to deserialize the JSON body into the target type: ";
  expect_plain(print(R"({"text":5})"), 422, prefix + "invalid type: integer `5`, expected a string");
  expect_plain(print(R"({"test":"yes"})"), 422, prefix + "invalid type: string \"yes\", expected a boolean");
  expect_plain(print(R"({"test":null})"), 422, prefix + "invalid type: null, expected a boolean");
  expect_plain(print(R"({"document":["a"]})"), 422, prefix + "invalid type: sequence, expected a string");
  expect_plain(print("\"Bill\""), 422, prefix + "invalid type: string \"Bill\", expected struct PrintInput");
  EXPECT_EQ(stand_in_.runs(), 0);
}

// Each row of the helper's ways to fail, as the route answers it.
TEST_F(PrintingRelay, PrintingReportsWhatTheHelperDid) {
  choose({"local", "Bar", "thermal"});
  struct Case {
    const char* what;
    std::string script;
    unsigned status;
    std::string body;
  } cases[] = {
      {"refuses", "cat >/dev/null\necho '{\"error\":\"The printer \\\"Bar\\\" is offline (Windows error 1722).\"}'\nexit 1\n",
       502, error_body("PRINT_FAILED", "The printer \"Bar\" is offline (Windows error 1722).")},
      {"exit 1 with a valid answer", "cat >/dev/null\necho '{\"printed\":true}'\nexit 1\n", 200, R"({"printed":true})"},
      {"junk", "cat >/dev/null\necho 'Access violation'\n", 502, error_body("PRINT_FAILED", HELPER_NO_ANSWER)},
      {"several lines", "cat >/dev/null\necho 'spooling'\necho '{\"printed\":false}'\n\necho\n", 200,
       R"({"printed":true})"},
      {"invalid UTF-8", "cat >/dev/null\nprintf '\\377\\n{\"printed\":true}\\n'\n", 502,
       error_body("PRINT_FAILED", HELPER_NO_ANSWER)},
  };
  for (const auto& c : cases) {
    start_with_script(c.script);
    expect_answer(print(R"({"text":"Bill 7"})"), c.status, c.body);
  }
  start(std::make_shared<PrintHelper>(scripts_.path() / "gone"));
  expect_answer(print(R"({"text":"Bill 7"})"), 502,
                error_body("PRINT_FAILED", "Could not start the printing helper: No such file or directory (os error 2)"));
  start(nullptr);
  expect_answer(print(R"({"text":"Bill 7"})"), 501, NOT_AVAILABLE);
}

TEST_F(PrintingRelay, AHelperThatNeverEndsIsEndedAfterTheLimit) {
  choose({"local", "Bar", "thermal"});
  start_with_script("cat >/dev/null\nexec sleep 60\n", 300ms);
  const auto started = std::chrono::steady_clock::now();
  expect_answer(print(R"({"text":"Bill 7"})"), 502, error_body("PRINT_FAILED", HELPER_TIMED_OUT));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
}

TEST_F(PrintingRelay, ATaskThatStopsIsAnsweredAsSuch) {
  choose({"local", "Bar", "thermal"});
  start(std::make_shared<BrokenHelper>());
  const std::string stopped = error_body("KESTA_ERROR", "The printing task stopped.");
  expect_answer(print(R"({"text":"Bill 7"})"), 500, stopped);
  expect_answer(get("/kesta/printers"), 500, stopped);
  expect_answer(get("/kesta/paper?printer=Bar"), 500, stopped);
}

TEST_F(PrintingRelay, JobsRunSideBySide) {
  choose({"local", "Bar", "thermal"});
  // Each run waits (up to 10 s) for another one to arrive before it answers.
  const std::string d = scripts_.path().string();
  start_with_script("cat >/dev/null\ntouch '" + d + "/arrived.'$$\n"
                    "i=0\nwhile [ $(ls '" + d + "' | grep -c arrived) -lt 2 ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
                    "[ $i -lt 200 ] && echo '{\"printed\":true}' || echo '{\"error\":\"alone\"}'\n");
  std::optional<HttpResponse> first;
  std::thread other([&] { first = print(R"({"text":"Bill 7"})"); });
  auto second = print(R"({"text":"Bill 8"})");
  other.join();
  expect_answer(*first, 200, R"({"printed":true})");
  expect_answer(second, 200, R"({"printed":true})");
}

TEST_F(PrintingRelay, AStartedPrintRunsToItsEndWhenTheClientLeaves) {
  choose({"local", "Bar", "thermal"});
  const auto started = scripts_.path() / "started";
  const auto finished = scripts_.path() / "finished";
  start_with_script("touch '" + started.string() + "'\ncat > /dev/null\nsleep 0.5\n"
                    "touch '" + finished.string() + "'\necho '{\"printed\":true}'\n");
  {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), relay_->port()});
    const std::string body = R"({"text":"Bill 7"})";
    boost::asio::write(socket, boost::asio::buffer("POST /kesta/print HTTP/1.1\r\nHost: 127.0.0.1:" +
                                                   std::to_string(relay_->port()) +
                                                   "\r\nContent-Type: application/json\r\nContent-Length: " +
                                                   std::to_string(body.size()) + "\r\n\r\n" + body));
    for (int i = 0; i < 200 && !std::filesystem::exists(started); ++i) std::this_thread::sleep_for(25ms);
    ASSERT_TRUE(std::filesystem::exists(started));
  }  // the client goes away while the helper runs
  for (int i = 0; i < 200 && !std::filesystem::exists(finished); ++i) std::this_thread::sleep_for(25ms);
  EXPECT_TRUE(std::filesystem::exists(finished));
  // The relay is still there for the next request, and the job has handed back its result.
  std::this_thread::sleep_for(300ms);
  expect_answer(get("/kesta/printers"), 200, R"({"available":true,"printers":[]})");
}

TEST_F(PrintingRelay, TheHelperNamedByTheEnvironmentIsUsed) {
  ::setenv("OVO_PRINT_HELPER", stand_in_.path().c_str(), 1);
  relay_.emplace(data_.path());
  expect_answer(get("/kesta/printers"), 200, R"({"available":true,"printers":[]})");
  relay_.reset();
  ::setenv("OVO_PRINT_HELPER", (scripts_.path() / "missing").c_str(), 1);
  relay_.emplace(data_.path());
  expect_answer(get("/kesta/printers"), 200, R"({"available":false,"printers":[]})");
  relay_.reset();
  ::unsetenv("OVO_PRINT_HELPER");
}

}  // namespace
}  // namespace vendaro::printing
