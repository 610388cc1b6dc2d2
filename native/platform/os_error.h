#pragma once
// Operating-system error text: "{message} (os error {code})".
#include <string>
#include <system_error>

namespace vendaro::platform {

std::string os_error_text(int code);
std::string os_error_text(const std::error_code& ec);
// Text of the calling thread's last error (errno on Linux).
std::string last_os_error_text();

}  // namespace vendaro::platform
