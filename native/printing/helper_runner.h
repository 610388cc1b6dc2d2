#pragma once
#include <filesystem>

namespace vendaro::printing {

// Runs the print helper program once per printing action.
class PrintHelper {
 public:
  explicit PrintHelper(std::filesystem::path path) : path_(std::move(path)) {}
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace vendaro::printing
