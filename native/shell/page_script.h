#pragma once
#include <string>
#include <string_view>

namespace vendaro::shell {

// The bridge script injected into every page before its own script, with this
// run's key filled in; with `dialogs` it also replaces alert and confirm.
std::string page_script(std::string_view key, bool dialogs);

}  // namespace vendaro::shell
