// The printer list of the system page: an exact name wins, else the last printer whose name
// begins with the stored one; with no match the stored name stays in the field. On the pure
// choice, and on printers the prefix really has.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PrinterChoice.h"
#include "spoolprinter.h"
#include "testkit.h"
#include "toolkit.h"

using namespace toolkit;

namespace {

// Stored "P" matches no name exactly but begins all three, so the last one, index 2, is chosen.
// Stored "PA" takes index 1 in {"PA2", "PA", "PA1"}, although "PA1" comes later. An empty stored
// name begins every name and so takes the last, or -1 when there are no printers. Case counts:
// "PA" does not match "pa".
TEST(PrinterChoice, ExactFirstThenTheLastPrefix) {
  struct Row {
    std::vector<std::string> names;
    const char* stored;
    int choice;
  } rows[] = {
      {{"PA", "PA1", "PA2"}, "PA", 0},  {{"PA", "PA1", "PA2"}, "P", 2},   {{"PA", "PA1", "PA2"}, "", 2},
      {{"PA", "PA1", "PA2"}, "Q", -1},  {{"PA2", "PA", "PA1"}, "PA", 1},  {{}, "", -1},
      {{"Office A", "Office A (Copy 1)"}, "Office A", 0}, {{"pa"}, "PA", -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("stored [") + r.stored + "]");
    EXPECT_EQ(ChoosePrinter(r.names, r.stored), r.choice);
  }
}

class Printers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = testkit::ScratchDir();
    // Cuts the drive letter and colon and turns the slashes, so "Z:\tmp\x\" becomes "/tmp/x/" for
    // the printer's output file. The PPD path goes the other way, from a Unix path to one on drive
    // Z:.
    std::string unixDir = dir.substr(2);
    std::replace(unixDir.begin(), unixDir.end(), '\\', '/');
    std::string ppd = "Z:" + std::string(KIVO_SPOOL_PPD);
    std::replace(ppd.begin(), ppd.end(), '/', '\\');
    for (const char* name : {"PA", "PA1", "PA2"}) {
      std::string error;
      ASSERT_TRUE(spoolprinter::Add(name, unixDir + name + ".ps", ppd, &error)) << name << ": " << error;
      // Noted right after each successful Add, so TearDown removes exactly the printers that were
      // made, even if a later one fails.
      added_.push_back(name);
    }
  }
  void TearDown() override {
    for (const std::string& p : added_) spoolprinter::Remove(p);
  }
  std::vector<std::string> added_;
};

TEST_F(Printers, TheStoredNameChoosesOrStays) {
  struct Row {
    const char* stored;  // null: no giPrintNameUSB
  } rows[] = {{"PA"}, {"P"}, {nullptr}, {"Q"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.stored ? r.stored : "(missing)");
    ToolRun run;
    // Mode 3 is the one that enables the printer field. A null stored name removes the setting.
    ASSERT_TRUE(run.Start(Ini::Default().Set("TERMINF", "giPrintNameUSB", r.stored).Set("TERMINF", "giPrintMode", "3")));
    ASSERT_NE(run.WaitMain(), nullptr);
    HWND box = run.Field(kSystem, 1029);
    std::vector<std::string> names = uidriver::ListItems(box);
    for (const char* name : {"PA", "PA1", "PA2"})
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " listed";
    std::string stored = r.stored ? r.stored : "";
    // Follows the same rule as the tool over the listed names: an exact match ends the search,
    // otherwise each later prefix match replaces the one before. An empty stored name compares
    // equal at length 0 with every entry, so the last one stays.
    int expected = -1;  // computed on the spooler's own order
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == stored) {
        expected = (int)i;
        break;
      }
      if (names[i].compare(0, stored.size(), stored) == 0) expected = (int)i;
    }
    EXPECT_EQ(uidriver::SelectedItem(box), expected);
    std::string shown = expected >= 0 ? names[expected] : stored;
    EXPECT_EQ(uidriver::Text(box), shown);
    // A fixed expectation that does not lean on the loop above, so a mistake shared by the loop
    // and the tool would still show.
    if (stored == "PA") {
      EXPECT_EQ(shown, "PA") << "the exact name";
    }
    if (!r.stored) {
      ASSERT_TRUE(run.Save("提示", nullptr));
      EXPECT_EQ(Value(run.Settings(), "TERMINF", "giPrintNameUSB"), shown) << "the next save writes it";
    }
    if (r.stored && std::string(r.stored) == "Q") {
      ASSERT_TRUE(run.Save("提示", nullptr));
      EXPECT_EQ(Value(run.Settings(), "TERMINF", "giPrintNameUSB"), "Q") << "an absent printer keeps its name";
    }
  }
}

}  // namespace
