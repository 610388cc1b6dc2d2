#include "app/app_context.h"

#include <span>

#include "shell/icon.h"

// Generated at build time from the interface's built files and the icon.
std::span<const vendaro::shell::EmbeddedAsset> vendaro_web_assets();
std::span<const unsigned char> vendaro_app_icon_png();

namespace vendaro::app {

shell::WindowOptions main_window_options() {
  shell::WindowOptions window;
  window.label = "main";
  window.url = "index.html";
  window.title = std::string(PRODUCT_NAME);
  window.width = 1280;
  window.height = 800;
  window.min_width = 640;
  window.min_height = 480;
  window.centered = true;
  window.maximized = true;
  window.visible = false;  // the page shows it once it has something to show
  window.decorations = false;  // the page draws its own close and full-screen controls
  window.resizable = true;
  window.background = shell::Rgba{251, 247, 241, 255};
  return window;
}

AppContext build_app_context() {
  AppContext context;
  context.product_name = std::string(PRODUCT_NAME);
  context.version = std::string(APP_VERSION);
  context.identifier = std::string(BUNDLE_IDENTIFIER);
  context.authors = "Tavolen";
  context.dev_url = std::string(DEV_URL);
  context.windows.push_back(main_window_options());
  // Only what the page calls. The firewall and network-profile commands stay
  // known to the bridge (answered by the handler for a granted caller) but
  // this page may not call them.
  context.granted_commands = {
      "window.show",
      "window.set_focus",
      "window.close",
      "window.is_fullscreen",
      "window.is_maximized",
      "window.set_fullscreen",
      "window.maximize",
      "window.unmaximize",
      "window.available_monitors",
      "window.primary_monitor",
      "window.current_monitor",
      "event.listen",
      "event.unlisten",
      "dialog.save",
      "dialog.message",
      "dialog.confirm",
      "app.name",
      "app.version",
      "save_csv_file",
  };
  context.program_commands = {"save_csv_file", "check_lan_network", "allow_lan_port",
                              "make_network_private"};
  context.assets = shell::AssetTable(vendaro_web_assets());
  context.default_window_icon = shell::decode_png_icon(vendaro_app_icon_png());
  return context;
}

}  // namespace vendaro::app
