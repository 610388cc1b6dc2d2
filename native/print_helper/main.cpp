// ovo-print: lists printers, probes paper and prints one ticket per run.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#endif

#include "platform/drawing_device.h"
#include "platform/os_error.h"
#include "platform/printers.h"
#include "platform/raw_print_job.h"
#include "print_helper/helper_main.h"

namespace {

std::vector<std::string> command_words(int argc, char** argv) {
#ifdef _WIN32
  // The caller quotes by the Windows rules and may pass any Unicode name.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> words;
  for (int i = 1; wide != nullptr && i < count; ++i) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string word(n > 0 ? n - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, word.data(), n, nullptr, nullptr);
    words.push_back(std::move(word));
  }
  LocalFree(wide);
  return words;
#else
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
}

vendaro::print_helper::InputRead read_stdin(std::size_t limit) {
  vendaro::print_helper::InputRead result;
  result.bytes.resize(limit);
  std::size_t filled = 0;
  while (filled < limit) {
    const std::size_t n = std::fread(result.bytes.data() + filled, 1, limit - filled, stdin);
    filled += n;
    if (n == 0) {
      if (std::ferror(stdin)) {
        if (errno == EINTR) {
          std::clearerr(stdin);
          continue;
        }
        result.error = vendaro::platform::last_os_error_text();
      }
      break;
    }
  }
  result.bytes.resize(filled);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#else
  // A caller that stops reading makes the answer's write fail, not kill us.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  try {
    const std::vector<std::string> words = command_words(argc, argv);
    auto source = vendaro::platform::make_system_printer_source();
    const vendaro::print_helper::PrintBackends backends{&vendaro::platform::open_printer_device,
                                                        &vendaro::platform::send_raw_job};
    const auto answer = vendaro::print_helper::run_print_helper(words, *source, backends, read_stdin);
    if (std::fwrite(answer.line.data(), 1, answer.line.size(), stdout) != answer.line.size() ||
        std::fflush(stdout) != 0) {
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
