// ovo-print: lists printers, probes paper and prints one ticket per run.
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/drawing_device.h"
#include "platform/os_error.h"
#include "platform/printers.h"
#include "platform/raw_print_job.h"
#include "print_helper/helper_main.h"

namespace {

vendaro::print_helper::InputRead read_stdin(std::size_t limit) {
  vendaro::print_helper::InputRead result;
  result.bytes.resize(limit);
  std::size_t filled = 0;
  while (filled < limit) {
    const ssize_t n = ::read(STDIN_FILENO, result.bytes.data() + filled, limit - filled);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = vendaro::platform::last_os_error_text();
      break;
    }
    filled += static_cast<std::size_t>(n);
  }
  result.bytes.resize(filled);
  return result;
}

bool write_all(const std::string& line) {
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, line.data() + done, line.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A caller that stops reading makes the answer's write fail, not kill us.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto source = vendaro::platform::make_system_printer_source();
    const vendaro::print_helper::PrintBackends backends{&vendaro::platform::open_printer_device,
                                                        &vendaro::platform::send_raw_job};
    const auto answer = vendaro::print_helper::run_print_helper(words, *source, backends, read_stdin);
    if (!write_all(answer.line)) {
      std::fprintf(stderr, "ovo-print: could not write the answer: %s\n",
                   vendaro::platform::last_os_error_text().c_str());
      return 101;
    }
    return answer.exit_code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ovo-print: internal fault: %s\n", e.what());
    return 101;
  } catch (...) {
    std::fprintf(stderr, "ovo-print: internal fault\n");
    return 101;
  }
}
