#pragma once
#include <array>
#include <string_view>

namespace vendaro::relay {

// The shell serves the embedded page under its own scheme; a page there
// sends this value as its Origin.
inline constexpr std::string_view WEBVIEW_ORIGIN = "app://main";

// Origins the relay answers cross-origin: the webview page and the
// interface's development server on loopback port 1420.
inline constexpr std::array<std::string_view, 3> ALLOWED_ORIGINS = {
    WEBVIEW_ORIGIN, "http://localhost:1420", "http://127.0.0.1:1420"};

inline constexpr unsigned short RELAY_PORT = 7421;

}  // namespace vendaro::relay
