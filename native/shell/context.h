#pragma once
// What the shell is built from: the application's fixed data, its one window
// and what the window's page may call on the command bridge.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/asset_table.h"

namespace vendaro::shell {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows top-down, 4 bytes a pixel
};

struct WindowOptions {
  std::string label = "main";
  std::string url = "index.html";  // a page of the asset table, or an http(s) address
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool centered = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool resizable = true;
  bool fullscreen = false;
  std::optional<Rgba> background;
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string authors;
  std::string dev_url;  // only development builds load the page from here
  std::vector<WindowOptions> windows;
  // Commands the windows' own pages may call; anything else is refused.
  std::set<std::string> granted_commands;
  // Names the program's command handler answers (granted or not).
  std::set<std::string> program_commands;
  AssetTable assets;
  std::optional<Icon> default_window_icon;
};

}  // namespace vendaro::shell
