/*
 * Method names are matched exactly, so "get" is not resendable.
 */
#include "relay/main_pc_messages.h"

namespace vendaro::relay {

bool resend_is_safe(std::string_view method) { return method == "GET" || method == "HEAD" || method == "OPTIONS"; }

}  // namespace vendaro::relay
