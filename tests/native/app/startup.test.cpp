#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "app/app_context.h"
#include "app/startup.h"

namespace vendaro::app {
namespace {

using namespace std::chrono_literals;

// The near misses differ by letter case, a trailing space, one character too few or one too many,
// so the comparison may neither trim, fold case nor match a prefix.
TEST(StationRole, OnlyTheExactIdentifierIsAStation) {
  EXPECT_EQ(station_role("com.merivo.vendaro"), StationRole::kesta);
  for (const char* other : {"com.merivo.Vendaro", "COM.MERIVO.VENDARO", "com.merivo.vendaro ",
                            "com.merivo.vendar", "com.merivo.vendaro2", ""})
    EXPECT_EQ(station_role(other), StationRole::main_pc) << '"' << other << '"';
  // Ties the real context to the role: editing the identifier there without station_role would
  // turn the station into a main PC.
  EXPECT_EQ(station_role(build_app_context().identifier), StationRole::kesta);
}

TEST(DataFolder, FollowsTheVariablesInOrder) {
  // Without HOME the user's home comes from the password database, never
  // the shared temporary folder.
  const passwd* user = ::getpwuid(::getuid());
  // getpwuid returns null for a user id without an entry, and pw_dir is read next.
  ASSERT_NE(user, nullptr);
  // Copied into a string at once, because getpwuid's result lives in static storage that a later
  // call may overwrite.
  const std::string home_share = std::string(user->pw_dir) + "/.local/share/com.merivo.vendaro";
  struct Case {
    // A missing key means the variable is unset; a key with an empty value means set but empty.
    // The two lead to different folders.
    std::map<std::string, std::string> env;
    std::string expected;
  };
  // LOCALAPPDATA wins as soon as it is set, even when empty. XDG_DATA_HOME counts only as an
  // absolute path, then comes a non-empty HOME, then the password database. For example,
  // XDG_DATA_HOME "rel" with HOME "/home/u" falls through to /home/u/.local/share.
  const std::vector<Case> cases = {
      {{{"LOCALAPPDATA", "/data/local"}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}},
       "/data/local/com.merivo.vendaro"},
      {{{"LOCALAPPDATA", "/data/local/"}}, "/data/local/com.merivo.vendaro"},
      // set but empty: the bare relative name
      {{{"LOCALAPPDATA", ""}, {"XDG_DATA_HOME", "/xdg"}}, "com.merivo.vendaro"},
      {{{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}}, "/xdg/com.merivo.vendaro"},
      // an empty or relative XDG_DATA_HOME is ignored
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/com.merivo.vendaro"},
      {{{"XDG_DATA_HOME", "rel"}, {"HOME", "/home/u"}}, "/home/u/.local/share/com.merivo.vendaro"},
      {{{"HOME", "/home/u"}}, "/home/u/.local/share/com.merivo.vendaro"},
      {{{"TMPDIR", "/scratch"}}, home_share},
      {{{"HOME", ""}}, home_share},
  };
  for (const auto& c : cases) {
    // The temporary folder comes from the process environment.
    auto env = [&](std::string_view name) -> std::optional<std::string> {
      auto it = c.env.find(std::string(name));
      if (it == c.env.end()) return std::nullopt;
      // Returned even when empty, so that data_folder itself has to tell empty from unset.
      return it->second;
    };
    // With TMPDIR really set in this process, a fallback to the temporary folder would give a path
    // under /scratch and fail the comparison. It stays set for the case that follows.
    if (auto tmp = c.env.find("TMPDIR"); tmp != c.env.end()) setenv("TMPDIR", tmp->second.c_str(), 1);
    EXPECT_EQ(data_folder(env), std::filesystem::path(c.expected));
  }
}

TEST(AppContext, WindowAndGrants) {
  AppContext context = build_app_context();
  EXPECT_EQ(context.product_name, "Tavolen Vendaro");
  EXPECT_EQ(context.version, "1.5.0");
  // Has to stop the test on failure, since windows[0] is read next.
  ASSERT_EQ(context.windows.size(), 1u);
  const auto& w = context.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Tavolen Vendaro");
  EXPECT_EQ(std::tie(w.width, w.height, w.min_width, w.min_height), std::make_tuple(1280, 800, 640, 480));
  EXPECT_TRUE(w.centered);
  EXPECT_TRUE(w.maximized);
  // The window starts hidden, which is the state the delayed reveal check looks for.
  EXPECT_FALSE(w.visible);
  EXPECT_FALSE(w.decorations);
  ASSERT_TRUE(w.background);
  EXPECT_EQ(std::make_tuple(w.background->r, w.background->g, w.background->b, w.background->a),
            std::make_tuple(251, 247, 241, 255));

  // What the page uses is granted; the firewall and network commands are
  // known to the bridge but not granted.
  for (const char* used : {"window.show", "window.set_focus", "window.close", "window.is_fullscreen",
                           "window.is_maximized", "window.set_fullscreen", "window.maximize",
                           "window.unmaximize", "window.available_monitors",
                           "window.primary_monitor", "window.current_monitor", "event.listen",
                           "dialog.save", "save_csv_file"})
    EXPECT_TRUE(context.granted_commands.contains(used)) << used;
  // Both halves matter: a known but ungranted command is refused as not allowed, while an unknown
  // one is reported as not found.
  for (const char* not_used : {"check_lan_network", "allow_lan_port", "make_network_private"}) {
    EXPECT_FALSE(context.granted_commands.contains(not_used)) << not_used;
    EXPECT_TRUE(context.program_commands.contains(not_used)) << not_used;
  }
}

TEST(AppContext, AssetsAndIcon) {
  AppContext context = build_app_context();
  auto page = context.assets.load("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
  // The tag is left open so that attributes such as a language may follow.
  EXPECT_NE(page->bytes.find("<html"), std::string::npos);
  EXPECT_FALSE(context.assets.load("/no/such/file.js"));
  EXPECT_FALSE(context.assets.load("index.html")) << "keys start with a slash";

  ASSERT_TRUE(context.default_window_icon);
  EXPECT_EQ(context.default_window_icon->width, 256);
  EXPECT_EQ(context.default_window_icon->height, 256);
  // Four bytes per pixel, 262144 in all; a shorter buffer would not cover the stated width and
  // height.
  EXPECT_EQ(context.default_window_icon->rgba.size(), 256u * 256u * 4u);
  // Index 3 is the alpha byte of the first pixel, after its red, green and blue.
  EXPECT_EQ(context.default_window_icon->rgba[3], 0) << "the corner is transparent";
}

// A window whose answers the test chooses, recording the requests.
class FakeWindow : public shell::WindowHandle {
 public:
  // Empty means the question itself failed, which is also the default until a test sets an answer.
  std::optional<bool> visible;
  bool show_ok = true;
  // Requests in the order they arrive. There is no lock, so a test with a thread reads this only
  // after waiting for that thread.
  std::vector<std::string> calls;
  std::optional<bool> is_visible() override {
    calls.push_back("is_visible");
    return visible;
  }
  bool show() override {
    calls.push_back("show");
    return show_ok;
  }
  bool set_focus() override {
    calls.push_back("set_focus");
    return true;
  }
};

TEST(WindowReveal, ShowsAndFocusesOnlyAHiddenWindow) {
  struct Case {
    std::optional<bool> visible;
    bool show_ok;
    std::vector<std::string> expected;
  };
  // Each list is the complete sequence, so an extra request fails as well as a missing one. An
  // unanswered visibility question leaves the window alone, just like a visible one.
  const std::vector<Case> cases = {
      {false, true, {"is_visible", "show", "set_focus"}},
      {false, false, {"is_visible", "show", "set_focus"}},  // focus asked even after a failed show
      {true, true, {"is_visible"}},
      {std::nullopt, true, {"is_visible"}},  // the question failed
  };
  for (const auto& c : cases) {
    auto window = std::make_shared<FakeWindow>();
    window->visible = c.visible;
    window->show_ok = c.show_ok;
    auto start = std::chrono::steady_clock::now();
    reveal_window_if_hidden(window, 30ms);
    // Only the lower bound is checked, because a loaded machine can stretch the wait. It applies
    // to windows that need no reveal too.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
    EXPECT_EQ(window->calls, c.expected);
  }
}

class FakeApp : public shell::AppHandle {
 public:
  std::shared_ptr<shell::WindowHandle> window;
  std::shared_ptr<shell::WindowHandle> get_window(std::string_view label) override {
    return label == "main" ? window : nullptr;
  }
};

TEST(WindowReveal, SetUpStepStartsTheCheckThread) {
  // A missing window must not fail the set-up step, hence true with no window to find.
  FakeApp without_window;
  EXPECT_TRUE(schedule_window_reveal(without_window, 1ms));

  FakeApp app;
  auto window = std::make_shared<FakeWindow>();
  window->visible = false;
  app.window = window;
  EXPECT_TRUE(schedule_window_reveal(app, 1ms));
  // Drops the fake app's reference, leaving this test's and the thread's. The thread must already
  // hold the window by now, as a later lookup would find null.
  app.window.reset();
  auto deadline = std::chrono::steady_clock::now() + 10s;  // a busy machine may start it late
  // The count goes from 2 to 1 when the thread lets go, which is the only sign of its end
  // available here.
  while (window.use_count() > 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(window.use_count(), 1) << "the thread releases the window when it is done";
  EXPECT_EQ(window->calls, (std::vector<std::string>{"is_visible", "show", "set_focus"}));
}

// Start-up with stand-in parts; each case runs in a child process because
// run_with ends the process.
class Startup : public ::testing::Test {
 protected:
  // In this style the child starts the test binary afresh and runs the test again up to its
  // EXPECT_EXIT, instead of only forking a process that may already have threads.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  // Working defaults for a station, except shell_factory, which each test sets itself.
  static RunOptions options() {
    RunOptions o;
    o.build_context = [] {
      AppContext context;
      context.identifier = "com.merivo.vendaro";
      context.windows.push_back(main_window_options());
      return context;
    };
    o.relay_body = [](std::filesystem::path dir) {
      std::fprintf(stderr, "relay started with %s\n", dir.c_str());
    };
    // Answers from fixed values, so the folder is /station plus the identifier whatever the
    // machine's own environment holds.
    o.env = [](std::string_view name) -> std::optional<std::string> {
      if (name == "LOCALAPPDATA") return "/station";
      return std::nullopt;
    };
    o.reveal_delay = 1ms;
    return o;
  }

  // A shell that runs no loop and ends as told.
  struct EndingShell : shell::Shell {
    shell::ShellConfig config;
    shell::LoopEnd end;
    shell::LoopEnd run() override {
      // let the relay thread write its line
      std::this_thread::sleep_for(50ms);
      // Prints what the configuration carried, since the parent cannot inspect the object in the
      // child.
      std::fprintf(stderr, "shell ran with %zu window(s), data in %s\n",
                   config.context.windows.size(), config.website_data_dir.c_str());
      return end;
    }
  };

  // The factory keeps its own copy of the result, so it stays valid after this function returns. A
  // shell with an empty error text counts as a successful build.
  static shell::ShellFactory ending(shell::LoopEnd end) {
    return [end](shell::ShellConfig config) {
      auto shell = std::make_unique<EndingShell>();
      shell->config = std::move(config);
      shell->end = end;
      return shell::ShellBuild{std::move(shell), {}};
    };
  }
};

TEST_F(Startup, LoopEndsWithItsCode) {
  auto o = options();
  o.shell_factory = ending({0, {}});
  // The call runs in the child, so the parent's options remain usable for the next case. The
  // pattern also fixes the order, relay before shell, and the webview folder inside the data
  // folder.
  EXPECT_EXIT(run_with(o), ::testing::ExitedWithCode(0),
              "relay started with /station/com.merivo.vendaro\n"
              "(.|\n)*shell ran with 1 window\\(s\\), data in /station/com.merivo.vendaro/webview");
  o.shell_factory = ending({3, {}});
  EXPECT_EXIT(run_with(o), ::testing::ExitedWithCode(3), "");
}

TEST_F(Startup, FailuresEndWith101) {
  auto o = options();
  o.shell_factory = [](shell::ShellConfig) { return shell::ShellBuild{nullptr, "no display"}; };
  EXPECT_EXIT(run_with(o), ::testing::ExitedWithCode(101), "error while running Tavolen: no display");

  // The error text outranks the loop's code: code 0 with a text still ends with 101.
  o.shell_factory = ending({0, "the set-up step failed"});
  EXPECT_EXIT(run_with(o), ::testing::ExitedWithCode(101),
              "error while running Tavolen: the set-up step failed");

  o = options();
  o.shell_factory = ending({0, {}});
  // The exception has to be caught on the context thread; escaping it would call std::terminate
  // and end the child by a signal instead of code 101. The return type is spelled out because a
  // body that only throws would deduce void.
  o.build_context = []() -> AppContext { throw std::runtime_error("bad icon table"); };
  EXPECT_EXIT(run_with(o), ::testing::ExitedWithCode(101),
              "thread 'app-context' failed: bad icon table\n"
              "the generated application context failed during its creation");
}

TEST_F(Startup, MainPcRoleStartsNoRelay) {
  auto o = options();
  o.build_context = [] {
    AppContext context;
    context.identifier = "com.merivo.other";
    context.windows.push_back(main_window_options());
    return context;
  };
  // relay_body is still set by options(), so a relay started by mistake would print its line.
  o.start_main_pc_role = [] { std::fprintf(stderr, "main-PC role\n"); };
  o.shell_factory = ending({0, {}});
  // The anchors demand that stderr holds these two lines and nothing else. The empty folder shows
  // that this role passes no website data folder.
  EXPECT_EXIT(run_with(o), ::testing::ExitedWithCode(0), "^main-PC role\nshell ran with 1 window\\(s\\), data in \n$");
}

TEST_F(Startup, ContextThreadHasItsLargeStack) {
  auto o = options();
  o.build_context = [] {
    // 6 MiB on the stack: more than a default 2 MiB thread could hold.
    volatile char big[6 * 1024 * 1024];
    // Volatile writes to both ends keep the array from being optimised away and touch its whole
    // span. A stack that is too small ends the child by a signal, not with code 0.
    big[0] = 1;
    big[sizeof big - 1] = 1;
    AppContext context;
    context.identifier = "com.merivo.vendaro";
    context.windows.push_back(main_window_options());
    return context;
  };
  o.shell_factory = ending({0, {}});
  EXPECT_EXIT(run_with(o), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vendaro::app
