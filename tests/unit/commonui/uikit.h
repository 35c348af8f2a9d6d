// Fixtures of the shared-dialog tests: a scratch program folder with the dialog host, the
// shipped pictures (and any change to them), a run of one dialog and its result lines, and the
// pixel searches the frame and button checks use. Every wait is bounded.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "uidriver.h"

namespace uikit {

const DWORD kAppear = 20000;  // a Wine process start on a loaded machine
const DWORD kSettle = 5000;   // posted input shows up well within this

// The colours of the shipped pictures (dist/image, src/commonui/res; make_bitmaps.py).
const COLORREF kLogo = RGB(31, 78, 140);
const COLORREF kClose = RGB(120, 128, 140);
const COLORREF kCloseRing = RGB(70, 80, 96);
const COLORREF kCloseHover = RGB(200, 70, 70);
const COLORREF kBgPiece = RGB(150, 156, 166);
const COLORREF kBgUnused = RGB(244, 238, 226);  // bgbg.bmp's rows that are never drawn
const COLORREF kButtonNormal = RGB(236, 238, 242);
const COLORREF kButtonPressed = RGB(200, 206, 214);
const COLORREF kButtonHover = RGB(64, 100, 160);

// A 24-bit BMP of width x height in one colour; rows from firstRow on in a second colour.
std::string SolidBmp(int width, int height, COLORREF colour, int firstRow = -1, COLORREF second = 0);

// One run of a dialog host (dialoghost.exe, or another test program of the tests folder that takes
// the same command line) in a scratch folder of its own.
class HostRun {
 public:
  // copyAs: the name the host runs under when not its own (a name of its own gets Wine settings
  // of its own).
  explicit HostRun(const char* exe = "dialoghost.exe", const char* copyAs = nullptr);
  ~HostRun();  // ends the host if it still runs
  HostRun(const HostRun&) = delete;
  HostRun& operator=(const HostRun&) = delete;

  // The folder (final backslash); image\ holds the shipped pictures.
  const std::string& Dir() const { return dir_; }
  void RemovePicture(const char* name);
  // lib\dialoghost_lib.dll with its own image\ folder: the shipped pictures but the logo in logo.
  void AddLibrary(COLORREF logo);
  void WriteFile(const char* name, const std::string& bytes);

  // Starts "<exe> <args> --out=<result file>" and waits for a visible window of that process
  // with the caption; null (and the test failed) when none came.
  HWND Start(const std::string& args, const char* caption);
  // Waits for the host to end and reads its result lines; false when it did not end in time
  // (a Wine process can take as long to end as to start on a loaded machine).
  bool Finish(DWORD timeoutMs = kAppear);
  int Result() const;                         // "result": the dialog's end code, -99 unknown
  std::string Value(const char* key) const;   // "" when missing

  // The window as a PNG artefact under <KIVO_TEST_DATA>\shots.
  void Shot(HWND window, const char* name);

 private:
  std::string exe_;
  std::string dir_;
  HANDLE process_ = nullptr;
  std::map<std::string, std::string> values_;
};

// Whether the image holds the colour anywhere in the rectangle (image coordinates).
bool HasColour(const uidriver::Image& image, const RECT& area, COLORREF colour);
// How many pixels of the rectangle have the colour.
int CountColour(const uidriver::Image& image, const RECT& area, COLORREF colour);

// The text of a dialog's control, for a wait on it.
bool WaitControlText(HWND dlg, int id, const char* text, DWORD timeoutMs = kSettle);

// Clicks the middle of the skinned close button, the 14 x 14 box at (width - 30, 12) in window
// coordinates.
bool ClickCloseButton(HWND dlg);

// Cancels a dialog the two ways a cashier can: the skinned close button, or Esc in its edit.
bool Dismiss(HWND dlg, HWND edit, bool closeButton);

}  // namespace uikit
