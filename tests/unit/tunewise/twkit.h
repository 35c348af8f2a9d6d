// The parameter update's test fixture: a program folder holding tunewise.dll and a
// setbench.ini, UpdateParam called through the library loaded by path (as its callers do), and
// ini reads for the checks.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "svckit.h"

namespace twkit {

// setbench.ini's TERMINF with the logger settings and extra lines, then the other sections.
std::string SetbenchIni(const std::string& terminfExtra, const std::string& rest = "");
// Both one-time steps already done.
extern const char kStepsDone[];

// Loads <dir>tunewise.dll, calls UpdateParam and frees the library. -100 when it cannot load.
int CallUpdateParam(const std::string& dir);

// A value read with the system's profile call; "<missing>" when the key is not there.
std::string Ini(const std::string& path, const std::string& section, const std::string& key);

// The names in a folder (files and folders, without "." and "..").
std::string ListFolder(const std::string& dir);

// Service Hostkeep registered from its own folder and running (an idle host), so that
// UpdateParam's service step finds it in place; RemoveHostService removes it again.
void StartHostService(const std::string& folderName);
void RemoveHostService();

// A suite that runs with its own window station and the idle host service in place.
class WithHostService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    svckit::UseOwnWindowStation();
    StartHostService("tw-host");
  }
  static void TearDownTestSuite() { RemoveHostService(); }
};

}  // namespace twkit
