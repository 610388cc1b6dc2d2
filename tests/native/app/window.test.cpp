// The real program and its test-page twin on a private X server. Each test
// runs in a network namespace of its own (see CMakeLists.txt), so the relay's
// fixed port is free and nothing leaves the machine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "desktop_harness.h"
#include "support/temp_dir.h"

namespace vendaro::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* TITLE = "Tavolen Vendaro";

class DesktopTest : public ::testing::Test {
 protected:
  std::map<std::string, std::string> env(const std::string& page = {}) {
    std::map<std::string, std::string> values = {
        {"DISPLAY", xvfb.display()},
        {"HOME", home.path().string()},
        {"LOCALAPPDATA", home.path().string()},
        {"XDG_RUNTIME_DIR", home.path().string()},
    };
    if (!page.empty()) values["VENDARO_TEST_PAGE"] = page;
    return values;
  }

  // Time from start until the window is viewable, polling every 20 ms.
  std::optional<Clock::duration> time_to_visible(Program& program, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      if (x.viewable(TITLE)) return Clock::now() - program.started();
      if (program.wait_exit(0ms)) return std::nullopt;
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  json report(Program& program, const std::string& name) {
    auto line = program.wait_line("REPORT " + name + " ", 20s);
    if (!line) {
      ADD_FAILURE() << "no report " << name << "; stderr:\n" << program.stderr_text();
      return nullptr;
    }
    std::printf("report %s after %.0f ms\n", name.c_str(),
                std::chrono::duration<double, std::milli>(line->at - program.started()).count());
    return json::parse(line->text.substr(8 + name.size()));
  }

  Xvfb xvfb;
  XWindows x{xvfb.display()};
  TempDir home;
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

TEST_F(DesktopTest, HiddenPageIsShownBySixSecondCheck) {
  Program program(PAGE_PROGRAM, env("index.html"));
  ASSERT_TRUE(program.wait_line("REPORT probe ", 20s)) << program.stderr_text();
  // The page has run and did not show the window.
  EXPECT_FALSE(x.viewable(TITLE));
  auto visible = time_to_visible(program, 20s);
  ASSERT_TRUE(visible) << program.stderr_text();
  EXPECT_GE(seconds(*visible), 5.9);
  EXPECT_LE(seconds(*visible), 12.0);
}

TEST_F(DesktopTest, PageThatShowsItselfIsVisibleAtOnce) {
  auto values = env("show.html");
  // Only the page can show it within this test.
  values["VENDARO_TEST_REVEAL_DELAY_MS"] = "600000";
  Program program(PAGE_PROGRAM, values);
  auto visible = time_to_visible(program, 20s);
  ASSERT_TRUE(visible) << program.stderr_text();
  std::printf("start-up to visible window (page shows at once): %.0f ms\n", seconds(*visible) * 1000);
  auto shown = program.wait_line("REPORT shown ", 5s);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->text, R"(REPORT shown {"ok":true,"value":null})");
  // visible no later than the page heard its show call answered
  EXPECT_LE(*visible, shown->at - program.started() + 200ms);
}

TEST_F(DesktopTest, BridgeAndPageRules) {
  Program program(PAGE_PROGRAM, env("index.html"));
  json probe = report(program, "probe");
  ASSERT_TRUE(probe.is_object());
  EXPECT_EQ(probe["ungranted"], (json{{"ok", false}, {"error", "Command allow_lan_port not allowed for this window"}}));
  EXPECT_EQ(probe["unknown"], (json{{"ok", false}, {"error", "Command no_such_command not found"}}));
  EXPECT_EQ(probe["name"], (json{{"ok", true}, {"value", "Tavolen Vendaro"}}));
  EXPECT_EQ(probe["version"], (json{{"ok", true}, {"value", "1.5.0"}}));
  EXPECT_EQ(probe["badArgs"]["ok"], false);
  EXPECT_EQ(probe["badArgs"]["error"],
            "invalid args `fullscreen` for command `window.set_fullscreen`: expected a boolean");
  ASSERT_EQ(probe["monitors"]["ok"], true);
  ASSERT_EQ(probe["monitors"]["value"].size(), 1u);
  EXPECT_EQ(probe["monitors"]["value"][0]["size"], (json{{"width", 1600}, {"height", 1000}}));
  EXPECT_EQ(probe["maximized"]["ok"], true);
  EXPECT_EQ(probe["inlineScriptRan"], false) << "inline scripts must be blocked";
  EXPECT_EQ(probe["secureContext"], true);
  EXPECT_EQ(probe["randomUUID"], true);
  EXPECT_EQ(probe["origin"], "app://main");
  EXPECT_EQ(probe["localStorage"], "kept");
  EXPECT_EQ(probe["missingAsset"], 404);
  EXPECT_NE(probe["cspHeader"].get<std::string>().find("script-src 'self'"), std::string::npos);
  EXPECT_EQ(probe["scriptType"], "text/javascript; charset=utf-8");
  EXPECT_EQ(probe["stayed"], "app://main") << "navigation away from the page must be refused";

  struct stat info {};
  auto webview = home.path() / "com.merivo.vendaro" / "webview";
  ASSERT_EQ(stat(webview.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(DesktopTest, AlertAndConfirmAreNativeDialogs) {
  Program program(PAGE_PROGRAM, env("dialogs.html"));
  EXPECT_EQ(report(program, "dialogs"), (json{{"alert", true}, {"confirmIsPromise", true}}));
  // Both boxes are up (titled like the product) while the main window is
  // still hidden, and the page ran on without waiting for them.
  auto deadline = Clock::now() + 10s;
  while (Clock::now() < deadline && x.count_viewable(TITLE) < 2) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(x.count_viewable(TITLE), 2);
}

TEST_F(DesktopTest, ReportIsSavedAndTheSaveDialogCanBeCancelled) {
  auto file = home.path() / "report.csv";
  Program program(PAGE_PROGRAM, env("save.html?path=" + file.string()));
  EXPECT_EQ(report(program, "saved"), (json{{"ok", true}, {"value", nullptr}}));
  std::ifstream in(file, std::ios::binary);
  std::string written((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(written, "\xEF\xBB\xBFTable,Total\n1,250.00\n");

  // The native save dialog opens with the page's title; closing it answers null.
  auto deadline = Clock::now() + 10s;
  while (Clock::now() < deadline && !x.viewable("Save report")) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(x.viewable("Save report"));
  EXPECT_TRUE(x.request_close("Save report"));
  EXPECT_EQ(report(program, "dialog"), (json{{"ok", true}, {"value", nullptr}}));
}

TEST_F(DesktopTest, ClosingFromThePageEndsWithZeroWhileRelayServes) {
  for (int run = 1; run <= 2; ++run) {
    // The second run only checks the storage: the relay's port may still be
    // held by the first run's closed connections.
    Program program(PAGE_PROGRAM, env(run == 1 ? "close.html" : "close.html?relay=no"));
    // the page's storage is kept from the first run to the second
    EXPECT_EQ(report(program, "runs"), run);
    json relay = report(program, "relay");
    if (run == 1) EXPECT_EQ(relay, (json{{"paired", false}})) << program.stderr_text();
    auto code = program.wait_exit(15s);
    ASSERT_TRUE(code) << program.stderr_text();
    EXPECT_EQ(*code, 0) << program.stderr_text();
    // and the webview's helper processes end with it
    int left = 0;
    for (int i = 0; i < 20 && (left = processes_in_group(program.pid())) > 0; ++i)
      std::this_thread::sleep_for(50ms);
    EXPECT_EQ(left, 0) << "helper processes outlive the program";
  }
}

// The shipped program: its page from the asset table, start-up time and
// memory, a screenshot, and a close by the window system.
TEST_F(DesktopTest, RealProgramShowsItsPageAndClosesWithZero) {
  Program program(DESKTOP_PROGRAM, env());
  auto visible = time_to_visible(program, 15s);
  ASSERT_TRUE(visible) << program.stderr_text();
  std::this_thread::sleep_for(1500ms);  // let the page settle before the picture
  auto memory = process_tree_memory(program.pid());
  std::printf("start-up to visible window: %.0f ms\n", seconds(*visible) * 1000);
  std::printf("memory of %d processes: RSS %ld KiB, PSS %ld KiB\n", memory.processes,
              memory.rss_kib, memory.pss_kib);
  RecordProperty("startup_ms", static_cast<int>(seconds(*visible) * 1000));
  RecordProperty("rss_kib", static_cast<int>(memory.rss_kib));
  RecordProperty("pss_kib", static_cast<int>(memory.pss_kib));
  std::string shot = "import -display " + xvfb.display() + " -window root " +
                     (std::filesystem::current_path() / "ovo_desktop.png").string();
  EXPECT_EQ(std::system(shot.c_str()), 0);

  auto status = http_get(7421, "/kesta/status");
  ASSERT_TRUE(status) << "the relay does not answer";
  EXPECT_NE(status->find("\"paired\":false"), std::string::npos) << *status;

  ASSERT_TRUE(x.request_close(TITLE));
  auto code = program.wait_exit(10s);
  ASSERT_TRUE(code) << program.stderr_text();
  EXPECT_EQ(*code, 0) << program.stderr_text();
}

TEST_F(DesktopTest, WithoutADisplayTheStartFailsWith101) {
  auto values = env();
  values.erase("DISPLAY");
  Program program(DESKTOP_PROGRAM, values);
  auto code = program.wait_exit(10s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 101);
  EXPECT_NE(program.stderr_text().find("error while running Tavolen: cannot open the display"),
            std::string::npos)
      << program.stderr_text();
}

}  // namespace
}  // namespace vendaro::test
