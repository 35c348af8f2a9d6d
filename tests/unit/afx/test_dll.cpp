// A library's application object and resources: DllMain's result is InitInstance's, the
// library's dialog, strings, name and folder are its own, and its boxes carry its name.
#include <gtest/gtest.h>

#include <string>

#include "Afx.h"
#include "afx_test_ids.h"
#include "afx_test_util.h"

namespace {

// Each test loads afx_testdll.dll from the test program's own folder and calls its exports through
// these pointer types, which the compiler cannot check against the library. Environment variables
// carry the signals between the two, because they belong to the process and outlast the library's
// unloading. The fixture clears them before each test, and AFX_TESTDLL_REFUSE has to be set before
// LoadLibraryA, as InitInstance runs during that call.
typedef int(WINAPI* ShowLibDialogFn)(char*, int, HWND*, BOOL*);
typedef int(WINAPI* LibFactsFn)(char*, int, HMODULE*, char*, int, char*, int);
typedef int(WINAPI* LibMessageBoxFn)(const char*);

// Keeps the program's path up to its last backslash: C:\t\run.exe gives C:\t\afx_testdll.dll.
// Without a backslash, npos + 1 wraps to 0 and the bare file name remains.
std::string LibPath() {
  char path[MAX_PATH] = "";
  ::GetModuleFileNameA(NULL, path, sizeof path);
  std::string p = path;
  return p.substr(0, p.rfind('\\') + 1) + "afx_testdll.dll";
}

// An unset variable gives a length of 0 and a value too long for the buffer gives the size needed;
// both come back as "".
std::string Env(const char* name) {
  char value[64] = "";
  DWORD n = ::GetEnvironmentVariableA(name, value, sizeof value);
  return n && n < sizeof value ? value : "";
}

class Library : public ::testing::Test {
 protected:
  // A "1" left by the preceding test would otherwise pass for a fresh signal.
  void SetUp() override {
    ::SetEnvironmentVariableA("AFX_TESTDLL_REFUSE", NULL);
    ::SetEnvironmentVariableA("AFX_TESTDLL_INIT", NULL);
    ::SetEnvironmentVariableA("AFX_TESTDLL_EXIT", NULL);
  }
};

TEST_F(Library, LoadsWhenInitInstanceSucceedsAndRunsExitInstanceAtUnload) {
  HMODULE lib = ::LoadLibraryA(LibPath().c_str());
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(Env("AFX_TESTDLL_INIT"), "1");
  EXPECT_EQ(Env("AFX_TESTDLL_EXIT"), "");
  ::FreeLibrary(lib);
  // The call above drops the only reference, so the library is unloaded, and ExitInstance has run,
  // before it returns.
  EXPECT_EQ(Env("AFX_TESTDLL_EXIT"), "1");
}

TEST_F(Library, RefusesToLoadWhenInitInstanceFails) {
  ::SetEnvironmentVariableA("AFX_TESTDLL_REFUSE", "1");
  HMODULE lib = ::LoadLibraryA(LibPath().c_str());
  EXPECT_EQ(lib, nullptr);
  // Shows that InitInstance ran and refused; a library that was not found would also give NULL.
  EXPECT_EQ(Env("AFX_TESTDLL_INIT"), "1");
  if (lib) ::FreeLibrary(lib);
}

TEST_F(Library, DialogNameFolderAndStringsAreTheLibrarysOwn) {
  HMODULE lib = ::LoadLibraryA(LibPath().c_str());
  ASSERT_NE(lib, nullptr);
  auto facts = (LibFactsFn)(void*)::GetProcAddress(lib, "LibFacts");
  auto show = (ShowLibDialogFn)(void*)::GetProcAddress(lib, "ShowLibDialog");
  ASSERT_TRUE(facts && show);

  char name[64], folder[MAX_PATH], prompt[64];
  HMODULE instance = NULL;
  facts(name, sizeof name, &instance, folder, sizeof folder, prompt, sizeof prompt);
  EXPECT_STREQ(name, "afx_testdll");
  EXPECT_EQ(instance, lib);
  std::string path = LibPath();
  EXPECT_EQ(std::string(folder), path.substr(0, path.rfind('\\') + 1));
  EXPECT_STREQ(prompt, "库的提示");
  CString mine;
  // Asked after the library has loaded its own string under this id, so the two lookups must not
  // share a module.
  ASSERT_TRUE(mine.LoadString(IDS_PROMPT));
  EXPECT_STREQ(mine, "来自资源的提示") << "the program's own string of the same id";
  EXPECT_EQ(AfxGetInstanceHandle(), ::GetModuleHandleA(NULL));

  // The library's dialog, owned and disabled like the program's own: the engine's dialogs over
  // the front end's window.
  afxtest::Watchdog dog;
  CDialog owner;
  ASSERT_TRUE(owner.Create(IDD_OWNER));
  owner.SetActiveWindow();
  char caption[128] = "";
  HWND dialogOwner = NULL;
  // Starts as TRUE so that the FALSE expected below has to come from the library.
  BOOL ownerEnabled = TRUE;
  EXPECT_EQ(show(caption, sizeof caption, &dialogOwner, &ownerEnabled), IDOK);
  EXPECT_STREQ(caption, "库对话框");
  EXPECT_EQ(dialogOwner, owner.m_hWnd);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(owner.IsWindowEnabled());
  owner.DestroyWindow();
  EXPECT_FALSE(dog.Fired());
  ::FreeLibrary(lib);
}

TEST_F(Library, MessageBoxIsTitledWithTheLibrarysName) {
  HMODULE lib = ::LoadLibraryA(LibPath().c_str());
  ASSERT_NE(lib, nullptr);
  auto box = (LibMessageBoxFn)(void*)::GetProcAddress(lib, "LibMessageBox");
  ASSERT_NE(box, nullptr);
  // Waits for a box with the library's name as its title, and must exist first because the call
  // blocks until the box is closed.
  afxtest::BoxCloser closer("afx_testdll");
  EXPECT_EQ(box("来自库"), IDOK);
  EXPECT_TRUE(closer.Found());
  EXPECT_EQ(closer.Text(), "来自库");
  ::FreeLibrary(lib);
}

}  // namespace
