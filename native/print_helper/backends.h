#pragma once
// What the renderers need of the system: a drawing device for a printer and
// a way to send one raw job. The program wires in the platform's own;
// tests pass recording fakes.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/drawing_device.h"
#include "platform/raw_print_job.h"

namespace vendaro::print_helper {

struct PrintBackends {
  std::function<std::unique_ptr<platform::DrawingDevice>(const std::string& printer)> open_device;
  std::function<platform::RawJobResult(const std::string& printer, const std::string& document,
                                       std::string_view bytes)>
      send_raw;
};

}  // namespace vendaro::print_helper
