#pragma once
// Runs `ovo-print print <printer> <kind>` on the fuzz input as its standard
// input, with a recording device or raw job, and checks that every path
// releases what it took.
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "print_helper/helper_main.h"
#include "recording_device.h"

namespace vendaro::fuzz {

class NoPrinters final : public platform::PrinterSource {
 public:
  std::string default_printer_name() override { return ""; }
  std::vector<platform::PrinterEntry> enumerate_printers() override { return {}; }
  std::optional<platform::PaperDeviceValues> paper_device_values(const std::string&) override { return {}; }
  std::string default_form_name(const std::string&) override { return ""; }
};

// The first eight bytes give the device's values (two bytes each, so odd
// drivers are tried too); the rest is the ticket.
inline void run_print(const std::uint8_t* data, std::size_t size, const char* kind) {
  using namespace vendaro::print_helper;
  auto recording = std::make_shared<test::Recording>();
  if (size >= 8) {
    auto value = [&](int i) { return static_cast<int>(static_cast<std::int16_t>(data[2 * i] | (data[2 * i + 1] << 8))); };
    recording->values = {value(0), value(1), value(2), value(3)};
    data += 8;
    size -= 8;
  } else {
    recording->values = {203, 203, 576, 100000};
  }
  std::string raw;
  PrintBackends backends = test::recording_backends(recording);
  backends.send_raw = [&raw](const std::string&, const std::string&, std::string_view bytes) {
    raw = std::string(bytes);
    return platform::RawJobResult{};
  };
  NoPrinters source;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const HelperAnswer answer = run_print_helper({"print", "Bar", kind, "Doc"}, source, backends,
                                               [&](std::size_t) { return InputRead{input, std::nullopt}; });
  FUZZ_CHECK(!answer.line.empty() && answer.line.back() == '\n');
  FUZZ_CHECK(answer.line.find('\n') == answer.line.size() - 1);
  FUZZ_CHECK(answer.exit_code == 0 || answer.exit_code == 1);
  if (recording->pages_started > 0) {
    FUZZ_CHECK(recording->live.empty());  // every font deleted
    FUZZ_CHECK(recording->pages_started == recording->pages_ended);
    FUZZ_CHECK(recording->doc_ended);
  }
  if (!raw.empty()) {
    FUZZ_CHECK(raw.starts_with("\x1b@"));
    FUZZ_CHECK(raw.ends_with(std::string("\n\n\n\n\x1dV\x42\0", 8)));
  }
}

}  // namespace vendaro::fuzz
