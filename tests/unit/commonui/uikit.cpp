// The scratch program folder, the host run and the pixel helpers of the shared-dialog tests.
#include "uikit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "testkit.h"

namespace uikit {
namespace {

// Gives a test its own folder with a copy of the host program and its pictures, runs the host
// there, and reads back the key=value lines it leaves in result.txt. The constructor fills the
// folder, the tests adjust it before Start, and Result and Value have data only after Finish has
// succeeded. The picture source comes from the environment as a Unix path and is rewritten for
// Wine's Z: drive: /opt/app becomes Z:\opt\app\image\.
std::string ShippedImages() {
  const char* dir = getenv("KIVO_PROGRAM_DIR");
  std::string w = "Z:";
  for (const char* p = dir ? dir : ""; *p; ++p) w += (*p == '/') ? '\\' : *p;
  if (w.back() != '\\') w += '\\';
  return w + "image\\";
}

const char* const kPictures[] = {"titlelogo.bmp", "closeUp.bmp", "closeHover.bmp", "bgbg.bmp"};

void CopyPictures(const std::string& to) {
  CreateDirectoryA(to.c_str(), nullptr);
  for (const char* name : kPictures)
    EXPECT_TRUE(CopyFileA((ShippedImages() + name).c_str(), (to + name).c_str(), FALSE))
        << "shipped picture " << ShippedImages() << name;
}

// Low byte first, as BMP requires: 0x1234 is written as 34 12.
void Put16(std::string* s, unsigned v) {
  s->push_back((char)(v & 0xFF));
  s->push_back((char)(v >> 8 & 0xFF));
}
void Put32(std::string* s, unsigned v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

}  // namespace

// Builds an uncompressed 24-bit BMP in memory. Rows from firstRow down, counted from the top, take
// the second colour; a negative firstRow leaves one colour throughout.
std::string SolidBmp(int width, int height, COLORREF colour, int firstRow, COLORREF second) {
  // BMP rows are padded to a multiple of four bytes: 7 pixels take 21 bytes, so the stride is 24.
  int stride = (width * 3 + 3) & ~3;
  std::string pixels;
  for (int y = height - 1; y >= 0; --y) {  // bottom-up
    COLORREF c = firstRow >= 0 && y >= firstRow ? second : colour;
    std::string row;
    for (int x = 0; x < width; ++x) {
      // The file stores each pixel as blue, green, red.
      row.push_back((char)GetBValue(c));
      row.push_back((char)GetGValue(c));
      row.push_back((char)GetRValue(c));
    }
    row.resize(stride, '\0');
    pixels += row;
  }
  std::string bmp = "BM";
  // The headers take 14 + 40 = 54 bytes, so a 7 x 7 picture makes 54 + 168 = 222.
  Put32(&bmp, 54 + (unsigned)pixels.size());
  Put32(&bmp, 0);
  Put32(&bmp, 54);
  Put32(&bmp, 40);
  Put32(&bmp, (unsigned)width);
  // A positive height declares the rows bottom-up, matching the loop above.
  Put32(&bmp, (unsigned)height);
  Put16(&bmp, 1);
  Put16(&bmp, 24);
  Put32(&bmp, 0);
  Put32(&bmp, (unsigned)pixels.size());
  Put32(&bmp, 2835);
  Put32(&bmp, 2835);
  Put32(&bmp, 0);
  Put32(&bmp, 0);
  return bmp + pixels;
}

// copyAs runs the same program under another file name, which lets Wine's per-program settings
// apply to it.
HostRun::HostRun(const char* exe, const char* copyAs) : exe_(copyAs ? copyAs : exe) {
  dir_ = testkit::ScratchDir();
  EXPECT_TRUE(CopyFileA((testkit::TestsDir() + exe).c_str(), (dir_ + exe_).c_str(), FALSE));
  CopyPictures(dir_ + "image\\");
}

HostRun::~HostRun() {
  // A failed test leaves the whole display behind as well.
  if (process_ && ::testing::Test::HasFailure()) {
    // Null when no test is running, hence the fallback name. The screenshot has to precede Stop,
    // while the host's windows are still up.
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("commonui_failed_") + (t ? t->name() : "test");
    uidriver::SaveScreenshot(uidriver::ShotPath(name.c_str()).c_str());
  }
  uidriver::Stop(process_);
}

void HostRun::RemovePicture(const char* name) { DeleteFileA((dir_ + "image\\" + name).c_str()); }

void HostRun::AddLibrary(COLORREF logo) {
  std::string lib = dir_ + "lib\\";
  CreateDirectoryA(lib.c_str(), nullptr);
  EXPECT_TRUE(CopyFileA((testkit::TestsDir() + "dialoghost_lib.dll").c_str(), (lib + "dialoghost_lib.dll").c_str(), FALSE));
  CopyPictures(lib + "image\\");
  // Must follow CopyPictures, which would otherwise put the shipped logo back over this one.
  EXPECT_TRUE(testkit::WriteFile(lib + "image\\titlelogo.bmp", SolidBmp(7, 7, logo)));
}

void HostRun::WriteFile(const char* name, const std::string& bytes) {
  EXPECT_TRUE(testkit::WriteFile(dir_ + name, bytes));
}

HWND HostRun::Start(const std::string& args, const char* caption) {
  // The real cursor waits in a corner, away from where the dialogs appear: a window that
  // opens under it gets a mouse move of its own.
  uidriver::MoveTo(nullptr, GetSystemMetrics(SM_CXSCREEN) - 4, GetSystemMetrics(SM_CYSCREEN) - 4,
                   uidriver::Origin::kScreen, uidriver::Via::kInput);
  std::string cmd = "\"" + dir_ + exe_ + "\" " + args + " \"--out=" + dir_ + "result.txt\"";
  // Kept in process_ even if the window never appears, so the destructor can still stop the host.
  process_ = uidriver::Start(cmd.c_str());
  EXPECT_NE(process_, nullptr) << "cannot start " << cmd;
  if (!process_) return nullptr;
  HWND w = uidriver::WaitWindowOf(process_, "#32770", caption, kAppear);
  EXPECT_NE(w, nullptr) << "no window \"" << caption << "\" (is DISPLAY set?)";
  return w;
}

bool HostRun::Finish(DWORD timeoutMs) {
  DWORD code = 0;
  if (!process_ || !uidriver::WaitExit(process_, timeoutMs, &code)) return false;
  std::istringstream in(testkit::ReadFile(dir_ + "result.txt"));
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c"; lines without one are
    // skipped.
    size_t eq = line.find('=');
    if (eq != std::string::npos) values_[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return true;
}

int HostRun::Result() const {
  auto it = values_.find("result");
  // -99 stands for no reported result and equals neither IDOK nor IDCANCEL.
  return it == values_.end() ? -99 : atoi(it->second.c_str());
}

std::string HostRun::Value(const char* key) const {
  auto it = values_.find(key);
  return it == values_.end() ? "" : it->second;
}

void HostRun::Shot(HWND window, const char* name) {
  uidriver::Image image;
  // A failed capture is passed over: the picture is a record, not a check.
  if (uidriver::CaptureWindow(window, &image)) uidriver::SavePng(image, uidriver::ShotPath(name).c_str());
}

bool HasColour(const uidriver::Image& image, const RECT& area, COLORREF colour) {
  return CountColour(image, area, colour) > 0;
}

int CountColour(const uidriver::Image& image, const RECT& area, COLORREF colour) {
  int n = 0;
  // The area is clipped to the image, and its right and bottom edges are exclusive.
  for (int y = area.top < 0 ? 0 : area.top; y < area.bottom && y < image.height; ++y)
    for (int x = area.left < 0 ? 0 : area.left; x < area.right && x < image.width; ++x)
      if (image.At(x, y) == colour) ++n;
  return n;
}

bool WaitControlText(HWND dlg, int id, const char* text, DWORD timeoutMs) {
  return uidriver::WaitText(uidriver::Control(dlg, id), text, timeoutMs);
}

bool ClickCloseButton(HWND dlg) {
  RECT r = uidriver::WindowRect(dlg);
  // The centre of the 14 x 14 close box at (width - 30, 12): 30 - 7 = 23 from the right, 12 + 7 =
  // 19 down.
  return uidriver::ClickAt(dlg, (r.right - r.left) - 23, 19, uidriver::Origin::kWindow);
}

bool Dismiss(HWND dlg, HWND edit, bool closeButton) {
  return closeButton ? ClickCloseButton(dlg) : uidriver::Key(edit, VK_ESCAPE);
}

}  // namespace uikit
