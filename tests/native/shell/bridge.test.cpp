/*
 * Drives the shell's command bridge without a window. The fixture builds a Bridge with a fixed
 * key, page origin and command lists, plus handlers that log each command they receive. Its send()
 * dispatches one message and returns what the answer callbacks recorded, and the tests compare
 * that with the log to tell a refusal from a command that ran. The other tests call the message
 * parser, Invoke and the key generator directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "shell/bridge.h"

namespace vendaro::shell {
namespace {

using nlohmann::json;

// Both callbacks raise the same count, so a resolve followed by a reject would show as 2.
struct Answer {
  std::optional<nlohmann::ordered_json> value;
  std::optional<std::string> error;
  int count = 0;
};

// The callbacks keep a reference to `answer`, so it must outlive the Invoke and its copies.
Invoke call_into(Answer& answer, const std::string& command, json args = json::object()) {
  return Invoke(
      command, std::move(args),
      [&answer](const nlohmann::ordered_json& v) {
        answer.value = v;
        ++answer.count;
      },
      [&answer](const std::string& e) {
        answer.error = e;
        ++answer.count;
      });
}

class BridgeTest : public ::testing::Test {
 protected:
  // The first list holds the grants, the second the program's own commands. window.close
  // (registered below) and allow_lan_port are known but missing from the grants, so they are
  // refused as "not allowed" rather than "not found".
  BridgeTest()
      : bridge("k3y", "app://main", {"window.show", "save_csv_file", "not_handled"},
               {"save_csv_file", "allow_lan_port", "not_handled"}, [this](const Invoke& call) {
                 // Logged before declining, so a test can see that the handler was reached.
                 handled.push_back(call.command());
                 if (call.command() == "not_handled") return false;
                 call.resolve(call.args());
                 return true;
               }) {
    bridge.add_command("window.show", [this](const Invoke& call) {
      handled.push_back(call.command());
      call.resolve();
    });
    bridge.add_command("window.close", [this](const Invoke& call) {
      handled.push_back(call.command());
      call.resolve();
    });
  }

  Answer send(const std::string& command, std::string origin = "app://main",
              std::string key = "k3y", json args = json::object()) {
    Answer answer;
    // `command` and `args` are copied, not moved, because the next line needs them again.
    BridgeMessage message{std::move(origin), std::move(key), command, args};
    bridge.dispatch(message, call_into(answer, command, args));
    // The count is read as soon as dispatch returns, so handlers used here must answer before
    // returning.
    EXPECT_EQ(answer.count, 1) << command << " is answered exactly once";
    return answer;
  }

  // Declared before `bridge`, whose handlers write to it, so it is built first and destroyed last.
  std::vector<std::string> handled;
  Bridge bridge;
};

TEST_F(BridgeTest, GrantedCommandsRun) {
  // resolve() without a value answers JSON null; an unset optional would not compare equal to
  // nullptr.
  EXPECT_EQ(send("window.show").value, nullptr);
  auto saved = send("save_csv_file", "app://main", "k3y", {{"path", "/r.csv"}});
  EXPECT_EQ(saved.value, (nlohmann::ordered_json{{"path", "/r.csv"}}));
  EXPECT_EQ(handled, (std::vector<std::string>{"window.show", "save_csv_file"}));
}

TEST_F(BridgeTest, RefusalsNeverReachAHandler) {
  struct Case {
    std::string command, origin, key, error;
  };
  // The error text shows which check refused the call. Names are case-sensitive: Window.Show is
  // unknown although window.show is granted.
  const std::vector<Case> cases = {
      // known but not granted: a shell command and a program command
      {"window.close", "app://main", "k3y", "Command window.close not allowed for this window"},
      {"allow_lan_port", "app://main", "k3y", "Command allow_lan_port not allowed for this window"},
      {"no_such", "app://main", "k3y", "Command no_such not found"},
      {"Window.Show", "app://main", "k3y", "Command Window.Show not found"},
      {"window.show", "http://localhost:1420", "k3y",
       "The command bridge answers only the application's own pages."},
      {"window.show", "app://evil", "k3y", "The command bridge answers only the application's own pages."},
      {"window.show", "", "k3y", "The command bridge answers only the application's own pages."},
      {"window.show", "app://main", "wrong", "The command bridge refused a call without this run's key."},
  };
  for (const auto& c : cases) {
    auto answer = send(c.command, c.origin, c.key);
    EXPECT_EQ(answer.error, c.error) << c.command << " from " << c.origin;
  }
  // One fixture serves every case, so a single handler call in the loop would show here.
  EXPECT_TRUE(handled.empty());
}

TEST_F(BridgeTest, HandlerThatDeclinesIsNotFound) {
  EXPECT_EQ(send("not_handled").error, "Command not_handled not found");
  EXPECT_EQ(handled, (std::vector<std::string>{"not_handled"}));
}

TEST(BridgeMessage, Parsing) {
  auto message = parse_bridge_message(R"({"key":"k","command":"c","args":{"a":1}})", "app://main");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->origin, "app://main");
  EXPECT_EQ(message->key, "k");
  EXPECT_EQ(message->command, "c");
  EXPECT_EQ(message->args, (json{{"a", 1}}));
  // missing or non-object args become {}
  EXPECT_EQ(parse_bridge_message(R"({"key":"k","command":"c"})", "")->args, json::object());
  EXPECT_EQ(parse_bridge_message(R"({"key":"k","command":"c","args":[1]})", "")->args, json::object());
  for (const char* bad : {"", "null", "[]", "{", R"({"command":"c"})", R"({"key":"k"})",
                          R"({"key":1,"command":"c"})", R"({"key":"k","command":null})"})
    EXPECT_FALSE(parse_bridge_message(bad, "app://main")) << bad;
}

// Any page can post a message: one nested far too deep is refused whole
// before its key is looked at, one within the limit is read.
TEST(BridgeMessage, DeepNestingIsRefused) {
  // nested(3) gives args {"a":[[[]]]}, five levels deep counting the two enclosing objects; so 100
  // makes 102 levels and 200 makes 202.
  const auto nested = [](int depth) {
    return R"({"key":"k","command":"c","args":{"a":)" + std::string(depth, '[') + std::string(depth, ']') + "}}";
  };
  for (int depth : {200, 100'000}) EXPECT_FALSE(parse_bridge_message(nested(depth), "app://main")) << depth;
  auto shallow = parse_bridge_message(nested(100), "app://main");
  ASSERT_TRUE(shallow);
  EXPECT_EQ(shallow->args["a"].dump(), std::string(100, '[') + std::string(100, ']'));
}

TEST(Invoke, AnswersOnceAcrossCopies) {
  Answer answer;
  Invoke call = call_into(answer, "x");
  Invoke copy = call;
  // Copies share the answered state: the first answer wins, whichever copy gives it, and the later
  // ones are dropped silently.
  copy.reject("first");
  call.resolve(1);
  copy.reject("again");
  EXPECT_EQ(answer.count, 1);
  EXPECT_EQ(answer.error, "first");
  EXPECT_TRUE(call.answered());
}

TEST(BridgeKey, FreshAndHex) {
  auto a = make_bridge_key(), b = make_bridge_key();
  // 32 hex digits carry 128 bits.
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace vendaro::shell
