// Fixture of the back-office dialog tests: a scratch program folder with the test host
// (backofficehost.exe), its settings, operator file and journal, runs of one dialog on the
// display, and the message boxes the dialogs show. Every wait is bounded.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "uidriver.h"
#include "uikit.h"

namespace bohost {

const DWORD kAppear = uikit::kAppear;
const DWORD kSettle = uikit::kSettle;

// A message box: its caption and text.
struct Box {
  std::string caption;
  std::string text;
};

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // setbench.ini: TERMINF with the logger's keys (LOG_FILE_NAME "kivo") and the lines given.
  void WriteSettings(const std::vector<std::string>& terminf);
  void WriteFile(const std::string& name, const std::string& bytes);
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;
  const std::string& Dir() const { return host_->Dir(); }
  // Today's log file of the folder, as a name below it, and its content.
  std::string LogName() const;
  std::string Log() const;

  // Starts "backofficehost.exe <args>" and waits for its dialog with the caption.
  HWND Start(const std::string& args, const char* caption);
  HWND Item(int id) const { return uidriver::Control(dlg_, id); }
  std::string Text(int id) const { return uidriver::Text(Item(id)); }
  bool WaitText(int id, const std::string& text, DWORD timeoutMs = kSettle) const;
  // A key pressed where the cashier's keys land (the dialog's focus).
  void Press(UINT vk);
  // The host's end and its report; false when it did not end.
  bool Finish();
  int Result() const { return host_->Result(); }
  std::string Value(const char* key) const { return host_->Value(key); }
  // A PNG of the window once the display shows its controls (a window counts as visible a moment
  // before it is painted).
  void Shot(HWND window, const char* name);

  // Waits for a message box with the caption, reads it and presses its OK.
  bool TakeBox(const char* caption, Box* box, DWORD timeoutMs = kAppear);

  std::unique_ptr<uikit::HostRun> host_;
  HWND dlg_ = nullptr;
};

// The text of a message box's static (id 0xFFFF).
std::string BoxText(HWND box);
// A dialog's window of the class "#32770" with the caption, of any process, or null.
HWND WaitDialog(const char* caption, DWORD timeoutMs = kAppear);

}  // namespace bohost
