/*
 * Holds the address rules for the shell's page: the policy text, the origin of an address, the
 * window's start address and the asset path behind a request. These are plain string functions
 * without shared state; they split addresses by searching for separators and do not validate them
 * fully.
 */
#include "shell/page_security.h"

#include "text/hex.h"
#include "text/letter_case.h"

namespace vendaro::shell {

std::string content_security_policy() {
  // 'unsafe-inline' styles: the interface sets style attributes for layout;
  // scripts stay limited to the page's own files. Connections go to the
  // page's own files (module preloading fetches them) and the relay only.
  return "default-src 'self'; "
         "script-src 'self'; "
         "style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: blob: http://127.0.0.1:7421; "
         "font-src 'self' data:; "
         "connect-src 'self' http://127.0.0.1:7421 ws://127.0.0.1:7421; "
         "media-src 'self' data: blob:; "
         "object-src 'none'; "
         "frame-src 'none'; "
         "worker-src 'none'; "
         "base-uri 'self'; "
         "form-action 'none'; "
         "frame-ancestors 'none'";
}

std::string origin_of(std::string_view url) {
  auto colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 3);
  auto end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  // drop user information
  if (auto at = authority.rfind('@'); at != std::string_view::npos)
    authority = authority.substr(at + 1);
  if (authority.empty()) return {};
  return text::ascii_lower(scheme) + "://" + text::ascii_lower(authority);
}

std::string start_url(std::string_view window_url, bool development, std::string_view dev_url) {
  if (window_url.find("://") != std::string_view::npos) return std::string(window_url);
  std::string path(window_url);
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  if (development) {
    std::string base(dev_url);
    if (base.empty() || base.back() != '/') base += '/';
    return base + path;
  }
  return std::string(ASSET_ORIGIN) + "/" + path;
}

std::string asset_path_of(std::string_view url) {
  auto colon = url.find("://");
  std::string_view rest = colon == std::string_view::npos ? url : url.substr(colon + 3);
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return "/";
  std::string_view path = rest.substr(slash);
  // The query and fragment are cut before decoding, so an encoded "%3F" stays part of the path as
  // "?" and does not end it.
  path = path.substr(0, path.find_first_of("?#"));
  return text::percent_decode(path, /*plus_is_space=*/false);
}

}  // namespace vendaro::shell
