// The back-office dialog fixture.
#include "bohost.h"

#include <gtest/gtest.h>

#include "testkit.h"

namespace bohost {

void Dialogs::SetUp() {
  host_.reset(new uikit::HostRun("backofficehost.exe"));
  CreateDirectoryA((Dir() + "log").c_str(), nullptr);
  WriteSettings({});
}

void Dialogs::TearDown() { host_.reset(); }

void Dialogs::WriteSettings(const std::vector<std::string>& terminf) {
  std::string text = "[TERMINF]\r\nLOG_LEVEL=DEBUG\r\nLOG_FILE_NAME=kivo\r\nDUMP_FILE_NAME=dump\r\n";
  for (const std::string& line : terminf) text += line + "\r\n";
  WriteFile("setbench.ini", text);
}

void Dialogs::WriteFile(const std::string& name, const std::string& bytes) {
  ASSERT_TRUE(testkit::WriteFile(Dir() + name, bytes)) << name;
}

std::string Dialogs::ReadFile(const std::string& name) const { return testkit::ReadFile(Dir() + name); }

bool Dialogs::Exists(const std::string& name) const { return testkit::Exists(Dir() + name); }

std::string Dialogs::LogName() const { return "log\\kivo_" + testkit::Today() + ".txt"; }

std::string Dialogs::Log() const { return ReadFile(LogName()); }

HWND Dialogs::Start(const std::string& args, const char* caption) {
  dlg_ = host_->Start(args, caption);
  return dlg_;
}

bool Dialogs::WaitText(int id, const std::string& text, DWORD timeoutMs) const {
  return uidriver::WaitText(Item(id), text.c_str(), timeoutMs);
}

void Dialogs::Press(UINT vk) {
  // A key posted to the focus of a dialog over this one that is just ending would be lost with it.
  HWND focus = uidriver::WaitFocusWithin(dlg_, kSettle);
  ASSERT_TRUE(uidriver::Key(focus ? focus : dlg_, vk));
}

bool Dialogs::Finish() { return host_->Finish(); }

void Dialogs::Shot(HWND window, const char* name) {
  // Painted: more than a third of the window differs from black.
  uidriver::WaitUntil(
      [&] {
        uidriver::Image image;
        if (!uidriver::CaptureWindow(window, &image) || image.pixels.empty()) return false;
        size_t lit = 0;
        for (uint32_t p : image.pixels) lit += p != 0;
        return lit * 3 > image.pixels.size();
      },
      kSettle);
  Sleep(300);  // the last controls of the paint
  host_->Shot(window, name);
}

std::string BoxText(HWND box) { return uidriver::Text(uidriver::Control(box, 0xFFFF)); }

HWND WaitDialog(const char* caption, DWORD timeoutMs) { return uidriver::WaitWindow("#32770", caption, timeoutMs); }

bool Dialogs::TakeBox(const char* caption, Box* box, DWORD timeoutMs) {
  HWND w = WaitDialog(caption, timeoutMs);
  if (!w) return false;
  // A box counts as there once its text is.
  uidriver::WaitUntil([&] { return !BoxText(w).empty(); }, kSettle);
  box->caption = caption;
  box->text = BoxText(w);
  HWND ok = uidriver::Control(w, IDOK);
  if (!ok) ok = uidriver::Control(w, IDCANCEL);
  bool pressed = ok ? uidriver::PressButton(ok) : uidriver::Key(w, VK_RETURN);
  return pressed && uidriver::WaitGone(w, kSettle);
}

}  // namespace bohost
