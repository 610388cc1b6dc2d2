#include "platform/data_protection.h"

#include <gtest/gtest.h>

namespace vendaro::platform {
namespace {

TEST(DataProtection, GivesBackWhatItProtected) {
  const std::string cases[] = {"", "dev-token-0123456789abcdef", "Ünïcode € token", std::string("nul\0inside", 10),
                               std::string(100000, 'k')};
  for (const auto& plain : cases) {
    const auto sealed = protect_data(plain);
    ASSERT_TRUE(sealed) << plain.size();
    if (plain.size() >= 8) {
      EXPECT_EQ(sealed->find(plain), std::string::npos) << "the token is in the clear";
    }
    EXPECT_EQ(unprotect_data(*sealed), plain);
  }
}

TEST(DataProtection, RefusesBytesItDidNotProtect) {
  const auto sealed = protect_data("dev-token-0123456789abcdef").value();
  // The end of the blob is its signature (Wine, unlike Windows, does not
  // check the header fields before it).
  std::string flipped = sealed;
  flipped.back() ^= 0x01;
  std::string cut = sealed.substr(0, sealed.size() - 1);
  for (const auto& bytes : {std::string(), std::string("not protected"), flipped, cut})
    EXPECT_FALSE(unprotect_data(bytes)) << bytes.size();
}

}  // namespace
}  // namespace vendaro::platform
