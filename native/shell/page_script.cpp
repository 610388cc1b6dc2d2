/*
 * Builds the page's bridge script by copying the embedded bytes into a string and filling in its
 * two placeholders.
 */
#include "shell/page_script.h"

#include <span>

std::span<const unsigned char> vendaro_bridge_script();

namespace vendaro::shell {
namespace {

// The search resumes behind the inserted text, so a replacement containing the placeholder cannot
// loop. The placeholder itself must not be empty.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

}  // namespace

std::string page_script(std::string_view key, bool dialogs) {
  auto bytes = vendaro_bridge_script();
  std::string script(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  replace_all(script, "__VENDARO_KEY__", key);
  replace_all(script, "__VENDARO_DIALOGS__", dialogs ? "true" : "false");
  return script;
}

}  // namespace vendaro::shell
