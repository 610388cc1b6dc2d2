#pragma once
// The text of an Asio or system error code: the system's message with its
// number for operating-system errors, the library's own message else.
#include <string>

#include <boost/system/error_code.hpp>

#include "platform/os_error.h"

namespace vendaro::platform {

inline std::string error_code_text(const boost::system::error_code& ec) {
  if (ec.category() == boost::system::system_category()) return os_error_text(ec.value());
  return ec.message();
}

}  // namespace vendaro::platform
