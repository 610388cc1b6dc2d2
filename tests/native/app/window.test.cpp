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
// Limits on waits only bound how long a failure takes: on a loaded machine a
// WebKit page has taken 50 s to run its first line.
constexpr auto LIMIT = 90s;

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

  // When the window was first seen viewable, polling every 20 ms.
  std::optional<Clock::time_point> first_visible(Program& program) {
    auto deadline = Clock::now() + LIMIT;
    while (Clock::now() < deadline) {
      if (x.viewable(TITLE)) return Clock::now();
      if (program.wait_exit(0ms)) return std::nullopt;
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  json report(Program& program, const std::string& name) {
    auto line = program.wait_line("REPORT " + name + " ", LIMIT);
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

// The set-up moment the page program prints, on the clock this test uses.
std::optional<Clock::time_point> setup_time(Program& program) {
  auto line = program.wait_line("SETUP ", LIMIT);
  if (!line) return std::nullopt;
  return Clock::time_point(std::chrono::nanoseconds(std::stoll(line->text.substr(6))));
}

TEST_F(DesktopTest, HiddenPageIsShownBySixSecondCheck) {
  Program program(PAGE_PROGRAM, env("index.html"));
  auto visible = first_visible(program);
  ASSERT_TRUE(visible) << program.stderr_text();
  auto setup = setup_time(program);
  ASSERT_TRUE(setup) << program.stderr_text();
  auto probe = program.wait_line("REPORT probe ", LIMIT);
  ASSERT_TRUE(probe) << program.stderr_text();
  // Neither loading nor running the page showed the window: only the check,
  // six seconds after set-up (timed from there, not from a start-up that a
  // busy machine slows down).
  std::printf("page ran %.0f ms after set-up, window shown after %.0f ms\n",
              seconds(probe->at - *setup) * 1000, seconds(*visible - *setup) * 1000);
  EXPECT_GE(seconds(*visible - *setup), 5.95);
  EXPECT_LE(seconds(*visible - *setup), 12.0);
}

TEST_F(DesktopTest, PageThatShowsItselfIsVisibleAtOnce) {
  auto values = env("show.html");
  // Only the page can show it within this test.
  values["VENDARO_TEST_REVEAL_DELAY_MS"] = "600000";
  Program program(PAGE_PROGRAM, values);
  auto shown = program.wait_line("REPORT shown ", LIMIT);
  ASSERT_TRUE(shown) << program.stderr_text();
  // Already visible when the page hears its show call answered.
  EXPECT_TRUE(x.viewable(TITLE));
  EXPECT_EQ(shown->text, R"(REPORT shown {"ok":true,"value":null})");
  std::printf("start-up to visible window (page shows at once): %.0f ms\n",
              seconds(shown->at - program.started()) * 1000);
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
  auto values = env("dialogs.html");
  // The main window stays hidden however late the page runs.
  values["VENDARO_TEST_REVEAL_DELAY_MS"] = "600000";
  Program program(PAGE_PROGRAM, values);
  EXPECT_EQ(report(program, "dialogs"), (json{{"alert", true}, {"confirmIsPromise", true}}));
  // Both boxes are up (titled like the product) while the main window is
  // still hidden, and the page ran on without waiting for them.
  auto deadline = Clock::now() + LIMIT;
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
  auto deadline = Clock::now() + LIMIT;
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
    auto code = program.wait_exit(LIMIT);
    ASSERT_TRUE(code) << program.stderr_text();
    EXPECT_EQ(*code, 0) << program.stderr_text();
    // and the webview's helper processes end with it
    int left = 0;
    auto deadline = Clock::now() + 20s;
    while ((left = processes_in_group(program.pid())) > 0 && Clock::now() < deadline)
      std::this_thread::sleep_for(50ms);
    EXPECT_EQ(left, 0) << "helper processes outlive the program";
  }
}

// The shipped program: its page from the asset table, start-up time and
// memory, a screenshot, and a close by the window system.
TEST_F(DesktopTest, RealProgramShowsItsPageAndClosesWithZero) {
  Program program(DESKTOP_PROGRAM, env());
  auto shown_at = first_visible(program);
  ASSERT_TRUE(shown_at) << program.stderr_text();
  auto visible = *shown_at - program.started();
  std::this_thread::sleep_for(1500ms);  // let the page settle before the picture
  auto memory = process_tree_memory(program.pid());
  std::printf("start-up to visible window: %.0f ms\n", seconds(visible) * 1000);
  std::printf("memory of %d processes: RSS %ld KiB, PSS %ld KiB\n", memory.processes,
              memory.rss_kib, memory.pss_kib);
  RecordProperty("startup_ms", static_cast<int>(seconds(visible) * 1000));
  RecordProperty("rss_kib", static_cast<int>(memory.rss_kib));
  RecordProperty("pss_kib", static_cast<int>(memory.pss_kib));
  std::string shot = "import -display " + xvfb.display() + " -window root " +
                     (std::filesystem::current_path() / "ovo_desktop.png").string();
  EXPECT_EQ(std::system(shot.c_str()), 0);

  auto status = http_get(7421, "/kesta/status");
  ASSERT_TRUE(status) << "the relay does not answer";
  EXPECT_NE(status->find("\"paired\":false"), std::string::npos) << *status;

  ASSERT_TRUE(x.request_close(TITLE));
  auto code = program.wait_exit(LIMIT);
  ASSERT_TRUE(code) << program.stderr_text();
  EXPECT_EQ(*code, 0) << program.stderr_text();
}

TEST_F(DesktopTest, WithoutADisplayTheStartFailsWith101) {
  auto values = env();
  values.erase("DISPLAY");
  Program program(DESKTOP_PROGRAM, values);
  auto code = program.wait_exit(LIMIT);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 101);
  EXPECT_NE(program.stderr_text().find("error while running Tavolen: cannot open the display"),
            std::string::npos)
      << program.stderr_text();
}

}  // namespace
}  // namespace vendaro::test
