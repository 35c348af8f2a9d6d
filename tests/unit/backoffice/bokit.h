// Fixture of the back-office logic tests: a scratch program folder whose setbench.ini, journal
// and receipt.txt the path table points at, and the day's log of that folder.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bokit {

class Folder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // setbench.ini: [TERMINF] with the logger's keys and the given lines.
  void WriteSettings(const std::vector<std::string>& lines);
  std::string Log() const;  // today's log of the folder ("" when none)

  std::string dir_;
};

bool Has(const std::string& text, const std::string& part);

}  // namespace bokit
