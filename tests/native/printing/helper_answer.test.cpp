// The answer-line rules of the print helper exchange: what they make of
// everything a helper wrote. Built for Linux and for Windows.
#include <gtest/gtest.h>

#include "printing/helper_runner.h"

namespace vendaro::printing {

// Defined beside the helper process tests of each system.
void PrintTo(const HelperFailure& failure, std::ostream* os);

namespace {

using nlohmann::json;

HelperResult failed(std::string sentence) { return HelperFailure{std::move(sentence)}; }

// What the answer-line rules make of everything a helper wrote.
TEST(HelperAnswer, ReadsTheLastNonBlankLineAsOneJsonValue) {
  const std::string deep128 = std::string(128, '[') + std::string(128, ']');
  const std::string deep129 = std::string(129, '[') + std::string(129, ']');
  struct Case {
    std::string output;
    HelperResult expected;
  } cases[] = {
      {"{\"printed\":true}\n", json{{"printed", true}}},
      {"{\"printed\":true}", json{{"printed", true}}},
      {"{\"printed\":true}\r\n", json{{"printed", true}}},
      {"warming up\nstill here\n{\"printed\":true}\n\n \r\n\t\n", json{{"printed", true}}},
      {"{\"printed\":true}\nnot json\n", failed(HELPER_NO_ANSWER)},
      {"  {\"a\":1}  \r", json{{"a", 1}}},
      {"{\"a\":1} trailing", failed(HELPER_NO_ANSWER)},
      {"{\"a\":1}{\"b\":2}", failed(HELPER_NO_ANSWER)},
      {"", failed(HELPER_NO_ANSWER)},
      {"\n \n\u3000\n", failed(HELPER_NO_ANSWER)},
      {"\xEF\xBB\xBF{\"a\":1}", failed(HELPER_NO_ANSWER)},
      {"\xC2\xA0{\"a\":1}", failed(HELPER_NO_ANSWER)},  // Unicode space is not JSON white space
      {"diag \xFF\n{\"printed\":true}\n", failed(HELPER_NO_ANSWER)},
      {"{\"error\":\"The printer \\\"Bar\\\" is offline.\"}\n", failed("The printer \"Bar\" is offline.")},
      {"{\"error\":\"\"}", failed("")},
      {"{\"error\":5}", json{{"error", 5}}},
      {"{\"error\":null,\"printed\":true}", json{{"error", nullptr}, {"printed", true}}},
      {"[\"error\"]", json{"error"}},
      {"42", json(42)},
      {deep128, json::parse(deep128)},
      {deep129, failed(HELPER_NO_ANSWER)},
  };
  for (const auto& c : cases) EXPECT_EQ(read_helper_answer(c.output), c.expected) << c.output;
}

}  // namespace
}  // namespace vendaro::printing
