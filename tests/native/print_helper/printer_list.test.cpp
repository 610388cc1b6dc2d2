/*
 * Checks how raw printer entries become the two JSON answers, the printer list and the paper size.
 * The first tests call the pieces on their own: naming a connection from a port, dropping entries
 * and ordering the rest. The later ones run the whole path through list_answer and paper_answer on
 * FakeSource, whose fields a test fills in beforehand. FakeSource also notes which printers were
 * asked for their paper values, so a skipped lookup can be told from one that found nothing.
 */
#include <gtest/gtest.h>

#include <map>

#include "print_helper/printer_list.h"

namespace vendaro::print_helper {
namespace {

using platform::PaperDeviceValues;
using platform::PrinterEntry;

// A printer absent from devices gives no values, and one absent from forms gives an empty name, so
// a test only fills in what it needs.
class FakeSource final : public platform::PrinterSource {
 public:
  std::string default_name;
  std::vector<PrinterEntry> printers;
  std::map<std::string, PaperDeviceValues> devices;
  std::map<std::string, std::string> forms;
  std::vector<std::string> asked;

  std::string default_printer_name() override { return default_name; }
  std::vector<PrinterEntry> enumerate_printers() override { return printers; }
  std::optional<PaperDeviceValues> paper_device_values(const std::string& printer) override {
    asked.push_back(printer);
    auto it = devices.find(printer);
    if (it == devices.end()) return std::nullopt;
    return it->second;
  }
  std::string default_form_name(const std::string& printer) override {
    auto it = forms.find(printer);
    return it == forms.end() ? "" : it->second;
  }
};

TEST(ClassifyConnection, FirstMatchingRuleWins) {
  // The usb and serial rules look at the start of the port once leading white space is gone:
  // "usbprint:x" is usb, while "co" is too short to be serial.
  const struct {
    std::string_view port;
    std::string_view connection;
  } cases[] = {
      {"USB001", "usb"},
      {"usb://EPSON/TM-T20", "usb"},
      {"DOT4_001", "usb"},
      {"IP_10.0.0.5", "network"},
      {"WSD-1234", "network"},
      {"\\\\server\\printer", "network"},
      {"socket://10.0.0.9:9100", "network"},
      {"ipp://printer.local/ipp", "network"},
      {"192.168.1.20:9100", "network"},
      {"  COM3  ", "serial"},
      {"LPT1:", "parallel"},
      {"Ne01:", "other"},
      {"", "other"},
      {"co", "other"},
      {"capture:/tmp/x", "other"},
      {"cups-pdf:/", "other"},
      {"usbprint:x", "usb"},
      {"\xC2\xA0usb001", "usb"},  // no-break space is Unicode white space
  };
  for (const auto& c : cases) EXPECT_EQ(classify_connection(c.port), c.connection) << c.port;
}

TEST(KeepPrinter, SkipsWritersFaxesAndNullPorts) {
  // The port is trimmed before it is compared, so " NUL: " is dropped, but the name is not: " fax"
  // stays while "FAX" goes. The fax rule needs the whole name, whereas the OneNote rule finds its
  // word inside "My ONENOTE".
  const struct {
    PrinterEntry entry;
    bool kept;
  } cases[] = {
      {{"Microsoft Print to PDF (2)", "PORTPROMPT:"}, false},
      {{"Microsoft Print to PDF (2)", "USB001"}, false},
      {{"Microsoft XPS Document Writer", "USB001"}, false},
      {{"Send To OneNote 2016", "nul:"}, false},
      {{"My ONENOTE", "USB001"}, false},
      {{"Fax Machine", "USB001"}, true},
      {{"FAX", "USB001"}, false},
      {{" fax", "USB001"}, true},
      {{"Kitchen", " NUL: "}, false},
      {{"Kitchen", "FILE:"}, false},
      {{"Kitchen", "file:///dev/null"}, true},
      {{"Kitchen", "SHRFAX:"}, false},
      {{"Kitchen", "XPSPort:"}, false},
      {{"Kitchen", "USB001"}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(keep_printer(c.entry), c.kept) << c.entry.name << " " << c.entry.port;
}

TEST(ListedPrinters, UsbFirstThenByLowerCasedNameKeepingWindowsOrderForTies) {
  // Bar and bar are equal once lower-cased, so they keep the given order, yet they are different
  // names and both stay.
  const std::vector<PrinterEntry> given = {
      {"Alpha", "IP_10.0.0.5"},
      {"zeta", "USB002"},
      {"Bar", "USB001"},
      {"Bar", "USB004"},  // same name as the entry kept just before it: dropped
      {"bar", "USB003"},
      {"\xC3\x89tage", "LPT1:"},
      {"alp", "COM1"},
      {"Fax", "USB009"},
  };
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& p : listed_printers(given)) got.emplace_back(p.name, p.port);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Bar", "USB001"}, {"bar", "USB003"}, {"zeta", "USB002"},
      {"alp", "COM1"},   {"Alpha", "IP_10.0.0.5"}, {"\xC3\x89tage", "LPT1:"},
  };
  EXPECT_EQ(got, expected);
}

TEST(ListedPrinters, NamesCompareAfterUnicodeLowerCasing) {
  // Unlowered, "\xC3\x89" (É) sorts before "\xC3\xA9" (é).
  EXPECT_TRUE(compare_printers({"\xC3\xA9" "a", "x"}, {"\xC3\x89" "b", "x"}));
  // The literals are split because a hex escape swallows every hex digit after it, and a and b are
  // hex digits.
  EXPECT_FALSE(compare_printers({"\xC3\x89" "b", "x"}, {"\xC3\xA9" "a", "x"}));
  EXPECT_TRUE(compare_printers({"\xD0\x90" "a", "x"}, {"\xD0\xB0" "b", "x"}));  // Cyrillic А, а
  // Outside the 16-bit range: Deseret 𐐀 lower-cases to 𐐨.
  EXPECT_TRUE(compare_printers({"\xF0\x90\x90\xA8" "a", "x"}, {"\xF0\x90\x90\x80" "b", "x"}));
  // A name that is a prefix of the other comes first.
  EXPECT_TRUE(compare_printers({"Bar", "x"}, {"bar 2", "x"}));
}

TEST(ListAnswer, ObjectsWithSortedKeys) {
  FakeSource source;
  source.default_name = "Bar";
  // The port is passed on as given, blanks included, although they are ignored to find "serial".
  // The default is matched by exact name, so bar is not marked when Bar is the default.
  source.printers = {{"Alpha", "IP_10.0.0.5"}, {"Bar", "USB001"}, {"bar", " COM3 "}};
  EXPECT_EQ(list_answer(source).dump(),
            R"({"printers":[{"connection":"usb","isDefault":true,"name":"Bar","port":"USB001"},)"
            R"({"connection":"network","isDefault":false,"name":"Alpha","port":"IP_10.0.0.5"},)"
            R"({"connection":"serial","isDefault":false,"name":"bar","port":" COM3 "}]})");
  FakeSource empty;
  EXPECT_EQ(list_answer(empty).dump(), R"({"printers":[]})");
}

TEST(PaperAnswer, ColumnsFollowThePrintableWidth) {
  // A limit belongs to the wider class: 600 dots at 254 dpi are 600 * 25.4 / 254 = 60 mm and give
  // 42 columns.
  const struct {
    int horzres;
    int dpi;
    unsigned columns;
  } cases[] = {
      {576, 203, 42},   // 72.07 mm
      {600, 254, 42},   // exactly 60 mm
      {5999, 2540, 32}, // 59.99 mm
      {400, 254, 32},   // exactly 40 mm
      {399, 254, 24},
      {1, 254, 24},
  };
  for (const auto& c : cases) {
    const PaperWidths w = paper_widths({c.dpi, c.dpi, c.horzres, 0});
    EXPECT_EQ(suggested_columns(w.printable_mm), c.columns) << c.horzres << "@" << c.dpi;
  }
  // Not a number fails every comparison with a limit and so ends in the narrowest class.
  EXPECT_EQ(suggested_columns(std::nanf("")), 24u);
}

TEST(PaperAnswer, FoundAnswerWithSinglePrecisionWidths) {
  FakeSource source;
  // Dots per inch across and down, then printable and full width in dots: 640 * 25.4 / 203 is
  // 80.08 mm.
  source.devices["Bar"] = {203, 203, 576, 640};
  source.forms["Bar"] = "  80mm x 297mm ";
  EXPECT_EQ(paper_answer(source, "  Bar ").dump(),
            R"({"columns":42,"found":true,"paperMm":80.07881927490234,"paperName":"80mm x 297mm",)"
            R"("printableMm":72.07093048095703})");
  // Checked before the Narrow calls, which add to asked.
  EXPECT_EQ(source.asked, std::vector<std::string>{"Bar"});
  // The paper is never narrower than the printable width.
  source.devices["Narrow"] = {203, 203, 576, 0};
  EXPECT_EQ(paper_answer(source, "Narrow")["paperMm"], paper_answer(source, "Narrow")["printableMm"]);
  EXPECT_EQ(paper_answer(source, "Narrow")["paperName"], "");
}

TEST(PaperAnswer, NotFoundCases) {
  FakeSource source;
  source.devices["ZeroDpi"] = {0, 203, 576, 640};
  source.devices["ZeroY"] = {203, 0, 576, 640};
  source.devices["ZeroWidth"] = {203, 203, 0, 640};
  // A zero resolution in either direction or a zero width counts as not found, the same as a
  // printer without values.
  for (const char* printer : {"", "   ", "Missing", "ZeroDpi", "ZeroY", "ZeroWidth"})
    EXPECT_EQ(paper_answer(source, printer).dump(), R"({"columns":32,"found":false})") << printer;
  // A blank printer is not even asked for.
  EXPECT_EQ(source.asked.size(), 4u);
}

}  // namespace
}  // namespace vendaro::print_helper
