#pragma once
// What the window's page may load, connect to and navigate to.
#include <string>
#include <string_view>

namespace vendaro::shell {

// The scheme and host under which the shell serves the asset table; the page's
// origin is "app://main".
inline constexpr std::string_view ASSET_SCHEME = "app";
inline constexpr std::string_view ASSET_HOST = "main";
inline constexpr std::string_view ASSET_ORIGIN = "app://main";

// The content security policy sent with every page of the asset table:
// scripts and styles from the page itself, connections only to the relay,
// images from the page and the relay, no plugins, no frames.
std::string content_security_policy();

// "scheme://host[:port]" of an absolute address, lower-cased scheme and host;
// empty when the address has no host part.
std::string origin_of(std::string_view url);

// Start address of the window: the asset page or, in a development build,
// the page under the development address.
std::string start_url(std::string_view window_url, bool development, std::string_view dev_url);

// Path part of an address of the asset origin ("app://main/a/b.js?x" -> "/a/b.js").
std::string asset_path_of(std::string_view url);

}  // namespace vendaro::shell
