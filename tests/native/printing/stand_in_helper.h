#pragma once
// Stand-ins for ovo-print: small shell scripts in a private folder that answer
// the way the helper does and record the words and input they were given.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"

namespace vendaro::test {

// An ovo-print stand-in. Each run stores its words (NUL-separated) in
// words() and its standard input in input(), counts itself in runs(), then
// answers: `list` with the list file (set_list), `paper` with the paper file,
// `print` with {"printed":true}; anything else with the usage failure.
class StandInHelper {
 public:
  StandInHelper() {
    const std::string d = dir_.path().string();
    path_ = write_script(dir_.path() / "ovo-print",
                         "d='" + d + "'\n"
                         "printf '%s\\0' \"$@\" > \"$d/words\"\n"
                         "cat > \"$d/input\"\n"
                         "echo run >> \"$d/runs\"\n"
                         "case \"$1\" in\n"
                         "  list) cat \"$d/list.json\" ;;\n"
                         "  paper) cat \"$d/paper.json\" ;;\n"
                         "  print) echo '{\"printed\":true}' ;;\n"
                         "  *) echo '{\"error\":\"usage: ovo-print list | paper <printer> | print <printer> <kind> "
                         "<document> (the text on standard input)\"}'; exit 1 ;;\n"
                         "esac\n");
    set_list(R"({"printers":[]})");
    set_paper(R"({"columns":32,"found":false})");
  }

  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  void set_list(const std::string& answer) { write_file(dir_.path() / "list.json", answer + "\n"); }
  void set_paper(const std::string& answer) { write_file(dir_.path() / "paper.json", answer + "\n"); }

  std::vector<std::string> words() const {
    std::vector<std::string> out;
    std::string all = read_file(dir_.path() / "words");
    std::size_t start = 0;
    for (std::size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
      out.push_back(all.substr(start, end - start));
    return out;
  }
  std::string input() const { return read_file(dir_.path() / "input"); }
  int runs() const {
    std::string all = read_file(dir_.path() / "runs");
    return static_cast<int>(std::count(all.begin(), all.end(), '\n'));
  }

 private:
  TempDir dir_;
  std::filesystem::path path_;
};

}  // namespace vendaro::test
