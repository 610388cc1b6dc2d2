// ovo-print against a real, private cupsd: a raw queue whose backend keeps
// every job, and a PDF queue.
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "print_helper/escpos.h"
#include "private_cups.h"

namespace vendaro::print_helper::test {
namespace {
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string and no error, so callers wait for the file
// first. Binary mode keeps the bytes unchanged for exact comparison.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The literal is split after \x1D because a hex escape takes in every hex digit that follows:
// "\x1DB" would be read as one escape and lose the B of the "B:" prefix.
const std::string kTicket =
    "Hello Cafe\n"
    "MG Road 12\n"
    "\x1D" "B:Table 4 \xE2\x80\x94 2 guests\n"
    "Masala dosa x2        240.00\n"
    "\x1D" "F:TOTAL 100\n"
    "\x1D" "QR:upi://pay?pa=cafe@bank&am=100\n"
    "Thank you\n";

class CupsEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and the test body is not run, so no test gets to use the null
    // cups_.
    if (!PrivateCups::installed()) GTEST_SKIP() << "cupsd is not installed";
    // GoogleTest makes a new fixture object for each test, so each one starts its own cupsd, and
    // queues, the default printer and rejected states do not carry over.
    cups_ = std::make_unique<PrivateCups>();
  }

  // Runs the program once with the environment that PrivateCups supplies, both the variables to
  // set and those to remove, so that it talks to the private cupsd and not to one configured on
  // the machine.
  ProcessResult ovo_print(std::vector<std::string> args, std::string input = "") {
    ProcessOptions options;
    options.args = std::move(args);
    options.input = std::move(input);
    options.env = cups_->client_env();
    options.unset = PrivateCups::unset_env();
    return run_process(OVO_PRINT_PATH, options);
  }

  std::unique_ptr<PrivateCups> cups_;
};

TEST_F(CupsEndToEnd, ListShowsTheQueuesUsbFirst) {
  cups_->add_capture_queue("Cap", cups_->dir() / "cap.bin");
  cups_->add_pdf_queue("PDF");
  cups_->add_unused_queue("Net", "socket://127.0.0.1:9100");
  cups_->add_unused_queue("Zed", "usb://Maker/Receipt?serial=1");
  cups_->set_default("Cap");

  const ProcessResult r = ovo_print({"list"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string cap_port = "capture:" + (cups_->dir() / "cap.bin").string();
  // The queues were added as Cap, PDF, Net, Zed but are listed as Zed, Cap, Net, PDF, so the
  // output does not follow creation order, and a USB queue comes before even the default one. The
  // whole line is compared, which also fixes the order of the keys and the final newline.
  EXPECT_EQ(r.out,
            R"({"printers":[)"
            R"({"connection":"usb","isDefault":false,"name":"Zed","port":"usb://Maker/Receipt?serial=1"},)"
            R"({"connection":"other","isDefault":true,"name":"Cap","port":")" + cap_port + R"("},)"
            R"({"connection":"network","isDefault":false,"name":"Net","port":"socket://127.0.0.1:9100"},)"
            R"({"connection":"other","isDefault":false,"name":"PDF","port":"cups-pdf:/"}]})"
            "\n");
}

TEST_F(CupsEndToEnd, PaperOfTheQueues) {
  cups_->add_capture_queue("Cap", cups_->dir() / "cap.bin");
  cups_->add_pdf_queue("PDF");
  // A4 (20990 hundredths of a millimetre) at the queue's 300 dpi: 2479 dots.
  const auto pdf = nlohmann::json::parse(ovo_print({"paper", " PDF "}).out);
  EXPECT_EQ(pdf["found"], true);
  EXPECT_EQ(pdf["columns"], 42);
  EXPECT_EQ(pdf["paperName"], "A4");
  // Going back from whole dots gives 2479 * 25.4 / 300 = 209.89 mm rather than 209.9, hence the
  // tolerance. The lookup above also shows that spaces around a queue name are ignored.
  EXPECT_NEAR(pdf["printableMm"].get<double>(), 209.9, 0.05);
  // A raw queue names no paper.
  EXPECT_EQ(ovo_print({"paper", "Cap"}).out, "{\"columns\":32,\"found\":false}\n");
  // An unknown queue gets the same answer as one without a paper size: the fallback of 32 columns,
  // not an error.
  EXPECT_EQ(ovo_print({"paper", "Missing"}).out, "{\"columns\":32,\"found\":false}\n");
}

TEST_F(CupsEndToEnd, EscposJobDeliversExactlyTheRenderedBytes) {
  const fs::path captured = cups_->dir() / "cap.bin";
  cups_->add_capture_queue("Cap", captured);
  // The break before "120" ends the escape \xB9; without it the digits would be read as part of
  // the escape.
  const std::string text = "\x1D" "D:32\n\x1D" "T:200;bc;CAFE\n\x1D" "T:100;;Dosa \xE2\x82\xB9" "120\n\x1D" "QR:abc\n";
  const ProcessResult r = ovo_print({"print", "Cap", "escpos", "Bill 12"}, text);
  EXPECT_EQ(r.out, "{\"printed\":true}\n");
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_TRUE(wait_for_file(captured, std::chrono::seconds(20)));
  // The expected bytes come from the same build_escpos, so this checks that the job passes through
  // ovo-print and CUPS unaltered, not that the rendering itself is right.
  EXPECT_EQ(read_file(captured), build_escpos(text));
}

TEST_F(CupsEndToEnd, InputBeyondOneMebibyteIsNotRead) {
  const fs::path captured = cups_->dir() / "cap.bin";
  cups_->add_capture_queue("Cap", captured);
  // Lines of 64 bytes fill the limit exactly: 16384 * 64 = 1,048,576. The sentence added after the
  // loop therefore begins at the first byte beyond it.
  std::string line = std::string(63, 'x') + "\n";
  std::string text;
  while (text.size() < 1'048'576) text += line;
  text += "this part is beyond the limit\n";
  const ProcessResult r = ovo_print({"print", "Cap", "escpos"}, text);
  ASSERT_EQ(r.out, "{\"printed\":true}\n");
  ASSERT_TRUE(wait_for_file(captured, std::chrono::seconds(20)));
  // Input that is too long is cut and still printed with success; the caller is not told that the
  // end is missing.
  EXPECT_EQ(read_file(captured), build_escpos(std::string_view(text).substr(0, 1'048'576)));
}

TEST_F(CupsEndToEnd, UnknownQueueSentences) {
  cups_->add_capture_queue("Cap", cups_->dir() / "cap.bin");
  const ProcessResult raw = ovo_print({"print", "Nope", "escpos"}, "Hello");
  // The hint at the end depends on the print mode: escpos points to Kitchen setup, thermal to the
  // bill printer settings. Errors go to standard output as JSON, as results do, and the exit code
  // is 1.
  EXPECT_EQ(raw.out,
            R"({"error":"Printer \"Nope\" was not found on this PC. Check the name in Kitchen setup."})" "\n");
  EXPECT_EQ(raw.exit_code, 1);
  const ProcessResult roll = ovo_print({"print", "Nope", "thermal"}, "Hello");
  EXPECT_EQ(roll.out,
            R"({"error":"Printer \"Nope\" was not found on this PC. Check the bill printer settings."})" "\n");
  EXPECT_EQ(roll.exit_code, 1);
}

TEST_F(CupsEndToEnd, QueueRejectingJobsRefusesTheJob) {
  cups_->add_capture_queue("Cap", cups_->dir() / "cap.bin");
  // The queue still exists but takes no jobs, so the lookup by name succeeds and the refusal comes
  // at the time of sending.
  ASSERT_EQ(cups_->run_client("/usr/sbin/cupsreject", {"Cap"}).exit_code, 0);
  // server-error-not-accepting-jobs
  const ProcessResult raw = ovo_print({"print", "Cap", "escpos"}, "Hello");
  // 1286 is 0x0506, the IPP status named above. The raw path includes the code in its sentence,
  // the page path below leaves it out.
  EXPECT_EQ(raw.out, R"({"error":"The printer \"Cap\" refused the job (CUPS error 1286)."})" "\n");
  EXPECT_EQ(raw.exit_code, 1);
  const ProcessResult page = ovo_print({"print", "Cap", "normal"}, "Hello");
  EXPECT_EQ(page.out, R"({"error":"The printer \"Cap\" refused the job."})" "\n");
  EXPECT_EQ(page.exit_code, 1);
  // Here the wait is expected to run out: after one second the backend must still have written
  // nothing.
  EXPECT_FALSE(wait_for_file(cups_->dir() / "cap.bin", std::chrono::seconds(1)));
}

TEST_F(CupsEndToEnd, ThermalTicketDrawnIntoAPdfJob) {
  // The raw queue keeps the PDF exactly as ovo-print drew it.
  const fs::path captured = cups_->dir() / "cap.pdf";
  cups_->add_capture_queue("Cap", captured);
  const ProcessResult r = ovo_print({"print", "Cap", "thermal", "Bill 12"}, kTicket);
  ASSERT_EQ(r.out, "{\"printed\":true}\n");
  ASSERT_TRUE(wait_for_file(captured, std::chrono::seconds(20)));
  EXPECT_TRUE(read_file(captured).starts_with("%PDF-"));
  ProcessOptions text_options;
  // The final "-" sends the text to standard output, and -layout keeps words that share a line
  // together.
  text_options.args = {"-layout", captured.string(), "-"};
  const std::string text = run_process("/usr/bin/pdftotext", text_options).out;
  for (const char* expected : {"Hello Cafe", "MG Road 12", "Table 4", "Masala dosa x2", "240.00",
                               "TOTAL 100", "Thank you"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
  // The QR code comes before the last line and after the total.
  EXPECT_LT(text.find("TOTAL 100"), text.find("Thank you"));
}

// Word boxes of a PDF's first page, in points: pdftotext -bbox.
struct WordBox {
  std::string text;
  double x_min, x_max;
};
std::vector<WordBox> word_boxes(const fs::path& pdf) {
  ProcessOptions options;
  // Both page options are 1, which keeps words of any later page out of the result.
  options.args = {"-bbox", "-f", "1", "-l", "1", pdf.string(), "-"};
  const std::string html = run_process("/usr/bin/pdftotext", options).out;
  // The groups are the left edge, the right edge and the word; the vertical values are matched but
  // not kept. The attributes must come in this order, as pdftotext writes them. If the tool fails,
  // its output has no match and the list is empty, which the size checks in the test catch.
  static const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
  std::vector<WordBox> boxes;
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
    boxes.push_back({(*it)[3], std::stod((*it)[1]), std::stod((*it)[2])});
  return boxes;
}

// On a page printer a full line of the layout's columns ends where
// right-aligned text ends, whatever face stands in for the one the
// layout's arithmetic assumes.
TEST_F(CupsEndToEnd, PageTicketFullLineEndsAtTheRightAlignedEdge) {
  const fs::path captured = cups_->dir() / "page.pdf";
  cups_->add_capture_queue("Cap", captured);
  // The first item line is exactly 32 characters: 14 for the name, 12 spaces and 6 for the amount.
  // It fills the width set by "D:32" without any alignment, while the total reaches the same edge
  // through "r".
  const std::string ticket =
      "\x1D" "D:32\n"
      "\x1D" "T:100;;Masala dosa x2            240.00\n"
      "\x1D" "T:100;r;TOTAL 240.00\n"
      "\x1D" "T:100;c;Thank you\n";
  ASSERT_EQ(ovo_print({"print", "Cap", "normal", "Bill 12"}, ticket).out, "{\"printed\":true}\n");
  ASSERT_TRUE(wait_for_file(captured, std::chrono::seconds(20)));
  std::vector<WordBox> amounts, first_words, thanks;
  for (const WordBox& box : word_boxes(captured)) {
    // "240.00" occurs twice. Index 0 is the end of the full line and index 1 the right-aligned
    // total, in the order in which pdftotext lists the words.
    if (box.text == "240.00") amounts.push_back(box);
    if (box.text == "Masala") first_words.push_back(box);
    if (box.text == "Thank" || box.text == "you") thanks.push_back(box);
  }
  ASSERT_EQ(amounts.size(), 2u);
  ASSERT_EQ(first_words.size(), 1u);
  ASSERT_EQ(thanks.size(), 2u);
  // Half an inch of margin, then the 32 columns of 11 points fill the
  // column, short of its edge by at most what whole device units cost (the
  // font height and each advance are rounded down to them), never beyond it.
  EXPECT_NEAR(first_words[0].x_min, 36.0, 1.0);
  // Together the two checks allow the full line to end up to 2 points before the right-aligned
  // edge but less than half a point past it.
  EXPECT_NEAR(amounts[0].x_max, amounts[1].x_max, 2.0);
  EXPECT_LT(amounts[0].x_max, amounts[1].x_max + 0.5);
  // The middle of "Thank you", from the left edge of the first word to the right edge of the
  // second, must lie midway between the margin at 36 points and the right-aligned edge.
  EXPECT_NEAR((thanks[0].x_min + thanks[1].x_max) / 2, (36.0 + amounts[1].x_max) / 2, 1.0);
}

// cups-pdf writes into the PDF folder of the job's user; the unique
// document name finds the file, which the test removes again.
fs::path find_cups_pdf_output(const std::string& token, std::chrono::seconds limit) {
  const passwd* user = getpwuid(getuid());
  const std::vector<fs::path> folders = {fs::path(user != nullptr ? user->pw_dir : "/root") / "PDF",
                                         "/var/spool/cups-pdf/ANONYMOUS"};
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    for (const auto& folder : folders) {
      // With an error code a folder that does not exist yet gives an empty iteration instead of an
      // exception, and the next round looks again.
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find(token) != std::string::npos && name.ends_with(".pdf")) return entry.path();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // An empty path means that the time ran out; the caller has to check for it.
  return {};
}

TEST_F(CupsEndToEnd, ThermalTicketOnTheCupsPdfQueue) {
  cups_->add_pdf_queue("PDF");
  std::random_device random;
  // The token is the document title and has to reappear in the file name, so it is made of letters
  // and digits alone. The process id and a random number keep parallel or earlier runs from
  // matching.
  const std::string token = "ovoprinte2e" + std::to_string(getpid()) + "x" + std::to_string(random() % 100000);
  const ProcessResult r = ovo_print({"print", "PDF", "thermal", token}, kTicket);
  ASSERT_EQ(r.out, "{\"printed\":true}\n") << r.err;

  const fs::path pdf = find_cups_pdf_output(token, std::chrono::seconds(60));
  ASSERT_FALSE(pdf.empty()) << "no output of cups-pdf; see " << (cups_->dir() / "log/error_log");
  // cups-pdf writes the file while the job runs: wait for the queue to be
  // empty and the file to stop growing.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::uintmax_t last_size = 0;
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const bool idle = cups_->run_client("/usr/bin/lpstat", {"-o", "PDF"}).out.empty();
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(pdf, ec);
    // last_size starts at 0 and an empty file does not count, so leaving the loop takes at least
    // two rounds with the same size. A failed size query resets the comparison.
    if (idle && !ec && size > 0 && size == last_size) break;
    last_size = ec ? 0 : size;
  }
  const fs::path image = cups_->dir() / "page";
  ProcessOptions render;
  // The last argument is a prefix: pdftoppm adds the page number and extension itself, which is
  // why the result is looked up by the start of its name below. At 20 dpi an A4 page is about 165
  // by 234 pixels, enough to tell ink from blank paper.
  render.args = {"-gray", "-r", "20", "-f", "1", "-l", "1", pdf.string(), image.string()};
  const ProcessResult rendered = run_process("/usr/bin/pdftoppm", render);
  std::error_code ec;
  // Removed before the assertion, so that a failed rendering does not leave the file in the user's
  // folder.
  fs::remove(pdf, ec);
  ASSERT_EQ(rendered.exit_code, 0) << rendered.err;

  // The page's upper part has ink (title lines, the QR code), its last
  // quarter is blank: the ticket was drawn from the top of the paper.
  fs::path pgm;
  for (const auto& entry : fs::directory_iterator(cups_->dir()))
    if (entry.path().filename().string().starts_with("page")) pgm = entry.path();
  std::istringstream in(read_file(pgm));
  std::string magic;
  int width = 0, height = 0, max = 0;
  in >> magic >> width >> height >> max;
  // Exactly one white-space character separates the PGM header from the pixels, and >> leaves it
  // unread. Without this call the pixels would be shifted by one byte.
  in.get();
  ASSERT_EQ(magic, "P5");
  std::string pixels(static_cast<std::size_t>(width) * height, '\0');
  in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  // A pixel below 128 counts as ink. With a height of 234, rows 0 to 116 are the top, 117 to 175
  // the middle and 176 to 233 the bottom.
  int dark_top = 0, dark_middle = 0, dark_bottom = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (static_cast<unsigned char>(pixels[y * width + x]) < 128) (y < height / 2 ? dark_top : y > height * 3 / 4 ? dark_bottom : dark_middle)++;
  // The threshold is one percent of the whole page, not of its upper half: about 386 dark pixels
  // at 165 by 234.
  EXPECT_GT(dark_top, width * height / 100);
  EXPECT_GT(dark_middle, 0);
  EXPECT_EQ(dark_bottom, 0);
}

}  // namespace
}  // namespace vendaro::print_helper::test
