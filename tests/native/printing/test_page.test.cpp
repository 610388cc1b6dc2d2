#include "printing/test_page.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace vendaro::printing {
namespace {

TEST(TestPage, ReadsExactlyAsStaffExpect) {
  EXPECT_EQ(printer_test_page("TILL-2", "Bar Printer", "thermal"),
            "Vendaro printer test\n"
            "--------------------------------\n"
            "This PC: TILL-2\n"
            "Printer: Bar Printer\n"
            "Type: Thermal receipt printer\n"
            "\n"
            "If you can read this, bills printed\n"
            "from this PC will come out here.\n");
}

TEST(TestPage, NamesEachPrinterKind) {
  EXPECT_EQ(printer_kind_label("thermal"), "Thermal receipt printer");
  EXPECT_EQ(printer_kind_label("normal"), "Normal printer (A4 / inkjet / laser) - receipt size");
  EXPECT_EQ(printer_kind_label("escpos"), "Thermal - direct ESC/POS");
  EXPECT_EQ(printer_kind_label("laser"), "Thermal receipt printer");
}

TEST(TestPage, NamesThisPcFromTheEnvironment) {
  ::unsetenv("COMPUTERNAME");
  EXPECT_EQ(test_page_computer_name(), "this PC");
  ::setenv("COMPUTERNAME", "", 1);
  EXPECT_EQ(test_page_computer_name(), "");
  ::setenv("COMPUTERNAME", "KASSE-\xC3\x96ST", 1);
  EXPECT_EQ(test_page_computer_name(), "KASSE-\xC3\x96ST");
  ::setenv("COMPUTERNAME", "BAD-\xFF", 1);
  EXPECT_EQ(test_page_computer_name(), "this PC");
  ::unsetenv("COMPUTERNAME");
}

}  // namespace
}  // namespace vendaro::printing
