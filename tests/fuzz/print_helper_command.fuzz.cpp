// ovo-print's command line and the printer facts it is given: the words
// after the program name, what the printer source reports (names, ports,
// default printer, paper device values and form names) and the ticket on
// standard input. Every run answers one line of compact JSON, and the exit
// code says whether it is an error.
#include <fuzzer/FuzzedDataProvider.h>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "print_helper/helper_main.h"
#include "recording_device.h"

namespace {

using namespace vendaro;

// A printer source that reports whatever the input says.
class FuzzedSource final : public platform::PrinterSource {
 public:
  explicit FuzzedSource(FuzzedDataProvider& in) : in_(in) {}
  std::string default_printer_name() override { return in_.ConsumeRandomLengthString(64); }
  std::vector<platform::PrinterEntry> enumerate_printers() override {
    std::vector<platform::PrinterEntry> printers(in_.ConsumeIntegralInRange<std::size_t>(0, 12));
    for (auto& p : printers) {
      p.name = in_.ConsumeRandomLengthString(48);
      p.port = in_.ConsumeRandomLengthString(48);
    }
    return printers;
  }
  std::optional<platform::PaperDeviceValues> paper_device_values(const std::string&) override {
    if (in_.ConsumeBool()) return std::nullopt;
    platform::PaperDeviceValues v;
    v.logpixels_x = in_.ConsumeIntegral<int>();
    v.logpixels_y = in_.ConsumeIntegral<int>();
    v.horzres = in_.ConsumeIntegral<int>();
    v.physical_width = in_.ConsumeIntegral<int>();
    return v;
  }
  std::string default_form_name(const std::string&) override { return in_.ConsumeRandomLengthString(48); }

 private:
  FuzzedDataProvider& in_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<std::string> words(in.ConsumeIntegralInRange<std::size_t>(0, 5));
  for (auto& word : words) word = in.ConsumeRandomLengthString(32);
  // Small devices keep a long ticket quick to lay out.
  auto device = print_helper::test::device_at(in.ConsumeIntegralInRange(1, 600), in.ConsumeIntegralInRange(1, 600),
                                              in.ConsumeIntegralInRange(1, 2000), in.ConsumeIntegralInRange(1, 20000));
  auto backends = print_helper::test::recording_backends(device);
  const bool raw_prints = in.ConsumeBool();
  backends.send_raw = [raw_prints](const std::string&, const std::string&, std::string_view) {
    return platform::RawJobResult{raw_prints ? platform::RawJobResult::Stage::done
                                             : platform::RawJobResult::Stage::send_failed,
                                  5};
  };
  FuzzedSource source(in);
  const std::string ticket = in.ConsumeRandomLengthString(4096);

  const auto answer = print_helper::run_print_helper(words, source, backends, [&](std::size_t limit) {
    return print_helper::InputRead{ticket.substr(0, limit), std::nullopt};
  });
  FUZZ_CHECK(answer.line.ends_with("\n"));
  FUZZ_CHECK(answer.line.find('\n') == answer.line.size() - 1);
  const auto value = nlohmann::json::parse(answer.line, nullptr, false);
  FUZZ_CHECK(value.is_object());
  FUZZ_CHECK((answer.exit_code != 0) == value.contains("error"));
  return 0;
}
