// The device token as pairing.json keeps it: any text opens to nothing or to
// a non-empty UTF-8 token, and a token this user protected opens to itself.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "pairing/pairing_store.h"
#include "platform/data_protection.h"
#include "text/hex.h"
#include "text/utf8.h"

namespace {

// The protection key goes to a folder of this run's own.
const bool private_key = [] {
  const auto folder = std::filesystem::temp_directory_path() / ("vendaro-fuzz-key-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                    ("vendaro-fuzz-key-" + std::to_string(::getpid())),
                                ignored);
  });
  return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vendaro;
  FUZZ_CHECK(private_key);
  if (size < 1) return 0;
  const std::string_view rest = fuzz::as_text(data + 1, size - 1);
  if (data[0] & 1) {
    // The rest is a token: protected, written as pairing.json does, opened.
    const auto sealed = platform::protect_data(rest);
    FUZZ_CHECK(sealed.has_value());
    const auto opened = pairing::open_device_token(text::lower_hex(*sealed));
    if (rest.empty() || !text::is_valid_utf8(rest))
      FUZZ_CHECK(!opened.has_value());
    else
      FUZZ_CHECK(opened == rest);
    return 0;
  }
  // The rest is what the file holds.
  const auto opened = pairing::open_device_token(rest);
  if (opened) FUZZ_CHECK(!opened->empty() && text::is_valid_utf8(*opened));
  return 0;
}
