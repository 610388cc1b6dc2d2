#pragma once
// The generated application context: the program's fixed data, its window,
// the page's grants, the embedded interface and the window icon.
#include <string_view>

#include "shell/context.h"

namespace vendaro::app {

using AppContext = shell::AppContext;

inline constexpr std::string_view PRODUCT_NAME = "Tavolen Vendaro";
inline constexpr std::string_view APP_VERSION = "1.5.0";
inline constexpr std::string_view BUNDLE_IDENTIFIER = "com.merivo.vendaro";
inline constexpr std::string_view DEV_URL = "http://localhost:1420/";

// The one window "main".
shell::WindowOptions main_window_options();

// Built from fixed data only; reads no file, variable or option.
AppContext build_app_context();

}  // namespace vendaro::app
