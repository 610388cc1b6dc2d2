#pragma once
#include <filesystem>
#include <memory>

namespace vendaro::printing {

class PrintHelper;  // runs ovo-print once per printing action

// Printing part of the relay state; built once at relay set-up, never changed.
struct LocalPrinting {
  std::filesystem::path data_dir;  // folder of settings.json
  std::shared_ptr<PrintHelper> helper;  // none when no print helper was found
};

}  // namespace vendaro::printing
