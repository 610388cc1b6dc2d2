/*
 * Checks the JSON the relay writes itself: the error envelope with its status and headers, the
 * escaping of a message, and the layout of a plain JSON answer. Bodies are compared as whole
 * strings, so one byte of difference fails a test.
 */
#include "relay/error_response.h"

#include <gtest/gtest.h>

namespace {

using vendaro::relay::error_response;

TEST(ErrorResponse, HasTheEnvelopeStatusAndContentType) {
  auto res = error_response(503, "KESTA_NOT_PAIRED", "This PC is not paired with the main PC yet.");
  EXPECT_EQ(res.result_int(), 503u);
  EXPECT_EQ(res[boost::beast::http::field::content_type], "application/json");
  EXPECT_EQ(res.body(), R"({"error":{"code":"KESTA_NOT_PAIRED","message":"This PC is not paired with the main PC yet."}})");
  EXPECT_EQ(res[boost::beast::http::field::content_length], std::to_string(res.body().size()));
}

TEST(ErrorResponse, EscapesOnlyWhatJsonNeeds) {
  struct Case {
    std::string message;
    std::string written;
  };
  const Case cases[] = {
      {R"(Printer "Bar" failed)", R"("Printer \"Bar\" failed")"},
      {R"(C:\Users\till)", R"("C:\\Users\\till")"},
      {"line\nbreak\ttab\x01", R"("line\nbreak\ttab\u0001")"},
      {"Admin Control → Devices / ₹", "\"Admin Control → Devices / ₹\""},
      {"", R"("")"},
  };
  for (const auto& c : cases) {
    auto res = error_response(502, "PRINT_FAILED", c.message);
    EXPECT_EQ(res.body(), R"({"error":{"code":"PRINT_FAILED","message":)" + c.written + "}}") << c.message;
  }
}

TEST(JsonAnswer, IsCompactWithKeysInByteOrder) {
  // Given out of order on purpose. Z (0x5A) sorts before a (0x61), so Zeta comes first.
  nlohmann::json value = {{"printers", nlohmann::json::array()}, {"available", false}, {"Zeta", 1}};
  auto res = vendaro::relay::json_answer(value);
  EXPECT_EQ(res.result_int(), 200u);
  EXPECT_EQ(res.body(), R"({"Zeta":1,"available":false,"printers":[]})");
}

}  // namespace
