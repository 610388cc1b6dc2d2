#pragma once
// One window of the GTK shell with its webview and its bridge.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <climits>
#include <memory>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/bridge.h"
#include "shell/context.h"

namespace vendaro::shell::gtk {

struct ShellWindow {
  WindowOptions options;
  std::string page_origin;
  GtkWindow* window = nullptr;  // null once destroyed
  WebKitWebView* view = nullptr;
  std::unique_ptr<Bridge> bridge;
  std::set<std::string> listened;  // window events the page listens to
  bool fullscreen = false;
  int x = INT_MIN, y = INT_MIN, width = -1, height = -1;  // last configure, logical
  int scale = 1;
};

// Sends an event to the window's page when it listens to it.
void emit_to_page(ShellWindow& window, const std::string& event, const nlohmann::json& payload);

// The window group's commands (show, focus, close, full screen, maximize,
// monitors), the event group (listen, unlisten) and the app group.
void add_window_commands(ShellWindow& window, const AppContext& context);

// The file-dialog group: save dialog, message and confirmation dialogs.
void add_dialog_commands(ShellWindow& window, const std::string& product_name);

}  // namespace vendaro::shell::gtk
