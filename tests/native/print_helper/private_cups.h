#pragma once
// A private cupsd for one test: its own configuration, spool and socket in
// a temporary folder, selected through CUPS_SERVER. Nothing in /etc/cups is
// read or changed.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "process.h"

namespace vendaro::print_helper::test {

class PrivateCups {
 public:
  static bool installed();

  PrivateCups();
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // Environment that points CUPS clients at this server only.
  std::vector<std::pair<std::string, std::string>> client_env() const;
  // Variables that would name another default printer.
  static std::vector<std::string> unset_env() { return {"LPDEST", "PRINTER"}; }

  // A raw queue whose backend copies every job to `output`.
  void add_capture_queue(const std::string& name, const std::filesystem::path& output);
  // A queue with a fake backend of that scheme, never printed to.
  void add_unused_queue(const std::string& name, const std::string& device_uri);
  void add_pdf_queue(const std::string& name);
  void set_default(const std::string& name);

  ProcessResult run_client(const std::string& program, std::vector<std::string> args) const;

 private:
  void install_backend(const std::string& scheme, const std::string& script);
  void stop();

  std::filesystem::path dir_;
  pid_t cupsd_ = -1;
};

// Waits until the file exists, for at most `limit`.
bool wait_for_file(const std::filesystem::path& path, std::chrono::seconds limit);

}  // namespace vendaro::print_helper::test
