#include <gtest/gtest.h>

#include "shell/page_script.h"
#include "shell/page_security.h"

namespace vendaro::shell {
namespace {

TEST(PageSecurity, OriginOf) {
  // Scheme and host are lowercased, user info is dropped and a port is kept. A URL without a host
  // gives an empty origin, which the bridge refuses.
  const std::pair<const char*, const char*> cases[] = {
      {"app://main/index.html", "app://main"},
      {"app://main", "app://main"},
      {"APP://Main/x", "app://main"},
      {"app://main?x=1", "app://main"},
      {"http://localhost:1420/", "http://localhost:1420"},
      {"http://user@127.0.0.1:7421/kesta", "http://127.0.0.1:7421"},
      {"app://main.evil/x", "app://main.evil"},
      {"about:blank", ""},
      {"file:///etc/passwd", ""},
      {"", ""},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(origin_of(url), origin) << url;
}

TEST(PageSecurity, AssetPathOf) {
  // Query and fragment are cut off, an empty path becomes "/", and an escape that is not valid hex
  // stays as written.
  const std::pair<const char*, const char*> cases[] = {
      {"app://main/index.html", "/index.html"},
      {"app://main/assets/a.js?v=1#x", "/assets/a.js"},
      {"app://main", "/"},
      {"app://main/", "/"},
      {"app://main/assets/read%20me.txt", "/assets/read me.txt"},
      {"app://main/bad%zz", "/bad%zz"},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(asset_path_of(url), path) << url;
}

TEST(PageSecurity, StartUrl) {
  // The flag selects the development address, which is ignored when false; either way exactly one
  // slash joins the parts.
  EXPECT_EQ(start_url("index.html", false, "http://localhost:1420/"), "app://main/index.html");
  EXPECT_EQ(start_url("/show.html", false, ""), "app://main/show.html");
  EXPECT_EQ(start_url("index.html", true, "http://localhost:1420/"), "http://localhost:1420/index.html");
  EXPECT_EQ(start_url("index.html", true, "http://localhost:1420"), "http://localhost:1420/index.html");
}

TEST(PageSecurity, PolicyLimitsScriptsAndConnections) {
  std::string csp = content_security_policy();
  // A closing semicolon in the fragment pins the end of the source list: "script-src 'self';"
  // fails if another source follows.
  for (const char* directive :
       {"default-src 'self'", "script-src 'self';", "connect-src 'self' http://127.0.0.1:7421 ws://127.0.0.1:7421;",
        "img-src 'self' data: blob: http://127.0.0.1:7421;", "object-src 'none'", "frame-ancestors 'none'"})
    EXPECT_NE(csp.find(directive), std::string::npos) << directive;
  EXPECT_EQ(csp.find("unsafe-eval"), std::string::npos);
  // Searches for the script directive with its source, so 'unsafe-inline' in another directive
  // would not fail this.
  EXPECT_EQ(csp.find("script-src 'self' 'unsafe-inline'"), std::string::npos);
}

TEST(PageScript, CarriesTheKeyAndTheDialogChoice) {
  std::string with = page_script("0123abcd", true);
  EXPECT_NE(with.find("const key = '0123abcd';"), std::string::npos);
  EXPECT_NE(with.find("const withDialogs = true;"), std::string::npos);
  EXPECT_EQ(with.find("__VENDARO_KEY__"), std::string::npos);
  EXPECT_NE(page_script("k", false).find("const withDialogs = false;"), std::string::npos);
}

}  // namespace
}  // namespace vendaro::shell
