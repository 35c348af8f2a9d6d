// The back-office test folder.
#include "bokit.h"

#include <windows.h>

#include "NoteLog.h"
#include "Paths.h"
#include "testkit.h"

// Points the program's global path buffers at a fresh scratch folder and writes a minimal
// setbench.ini there, so the back-office code under test works on files of its own. The log level
// cache is reset after each write of the settings and again at the end of a test.
int giMessageType = 0;

namespace bokit {

void Folder::SetUp() {
  dir_ = testkit::ScratchDir();
  CreateDirectoryA((dir_ + "log").c_str(), nullptr);
  // Names are appended without a separator, so dir_ has to end in one. The paths must be set
  // before WriteSettings, which writes to gsPOSINI.
  snprintf(gsBasePath, sizeof gsBasePath, "%s", dir_.c_str());
  snprintf(gsPOSINI, sizeof gsPOSINI, "%ssetbench.ini", dir_.c_str());
  snprintf(gsTRADELOG, sizeof gsTRADELOG, "%stradelog", dir_.c_str());
  snprintf(gsReceiptTxt, sizeof gsReceiptTxt, "%sreceipt.txt", dir_.c_str());
  giMessageType = 0;
  WriteSettings({});
}

void Folder::TearDown() { ResetLogLevelCache(); }

void Folder::WriteSettings(const std::vector<std::string>& lines) {
  std::string text = "[TERMINF]\r\nLOG_LEVEL=DEBUG\r\nLOG_FILE_NAME=kivo\r\nDUMP_FILE_NAME=dump\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  ASSERT_TRUE(testkit::WriteFile(gsPOSINI, text));
  ResetLogLevelCache();
}

std::string Folder::Log() const { return testkit::ReadFile(dir_ + "log\\kivo_" + testkit::Today() + ".txt"); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace bokit
