// Helpers of the printer library's tests (see tallytest.h).
#include <winsock2.h>

#include "tallytest.h"

#include <gtest/gtest.h>

#include <set>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "testkit.h"

namespace tallytest {

// The path must be absolute, since "Z:" is put in front as it is: "/tmp/a" becomes "Z:\tmp\a",
// while "a" would become "Z:a", which is relative to the current folder of that drive.
std::string WinPath(const std::string& unixPath) {
  std::string w = "Z:";
  for (char c : unixPath) w += (c == '/') ? '\\' : c;
  return w;
}

// A drive prefix is dropped whatever its letter, so a path on another drive than Z: does not map
// back to the same file.
std::string UnixPath(const std::string& winPath) {
  std::string u;
  size_t start = (winPath.size() >= 2 && winPath[1] == ':') ? 2 : 0;
  for (size_t i = start; i < winPath.size(); ++i) u += winPath[i] == '\\' ? '/' : winPath[i];
  return u;
}

std::string ProgramDir() {
  const char* dir = getenv("KIVO_PROGRAM_DIR");
  // An empty variable counts as unset. The final backslash is added below when missing, because
  // callers append a file name directly.
  std::string w = WinPath(dir && *dir ? dir : "/work/main/build/program");
  if (w.back() != '\\') w += '\\';
  return w;
}

std::string TestsDir() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p(path, n);
  // Cutting after the last backslash keeps it, so a file name can follow at once.
  return p.substr(0, p.rfind('\\') + 1);
}

std::string UnixDataRoot() {
  const char* root = getenv("KIVO_TEST_DATA");
  return root && *root ? root : "/tmp/kivo-testdata";
}

// dir must end in a backslash. A failed step returns early and leaves the members after it null,
// which Loaded() reports; the constructor itself raises no error. An older copy in dir is
// overwritten, because the last CopyFileA argument is FALSE.
Library::Library(const std::string& dir, bool withSleep) : dir_(dir) {
  std::string dll = dir + "tallyroll.dll";
  if (!CopyFileA((ProgramDir() + "tallyroll.dll").c_str(), dll.c_str(), FALSE)) return;
  if (withSleep && !CopyFileA((TestsDir() + "Sleep.exe").c_str(), (dir + "Sleep.exe").c_str(), FALSE)) return;
  module_ = LoadLibraryA(dll.c_str());
  if (!module_) return;
  print = (PrintReceiptFn)(void*)GetProcAddress(module_, "PrintReceipt");
  command = (ComPrintCmdFn)(void*)GetProcAddress(module_, "ComPrintCmd");
  version = (GetVerInfoFn)(void*)GetProcAddress(module_, "GetVerInfo");
}

Library::~Library() {
  // The function pointers point into the module, so a copy of one taken from this object must not
  // be called after this.
  if (module_) FreeLibrary(module_);
}

int Library::PausesRun() const {
  std::string log = testkit::ReadFile(dir_ + "Sleep.log");
  int n = 0;
  // The step of 7 is the length of "PAUSE\r\n". Two such lines are found at 0 and 7, and the
  // search from 14 ends the loop with n = 2.
  for (size_t p = 0; (p = log.find("PAUSE\r\n", p)) != std::string::npos; p += 7) ++n;
  return n;
}

std::string ShortDir() {
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = t ? std::string(t->test_suite_name()) + "." + t->name() : "global";
  // The hash modulo 1000000 has at most six digits, so the folder path is at most 13 characters
  // long however long the test's name is. The same test gets the same folder on a second call,
  // which empties it again.
  std::string dir = "C:\\tr\\" + std::to_string(std::hash<std::string>()(name) % 1000000) + "\\";
  CreateDirectoryA("C:\\tr", nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  // The log folder is emptied too, because ReadLogs joins whatever *.txt files it finds there.
  // Files go but subfolders stay, and a log folder that does not exist yet is skipped.
  for (const std::string& sub : {dir + "log\\", dir}) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((sub + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) continue;
    do
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((sub + fd.cFileName).c_str());
    while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  return dir;
}

std::string WriteCfg(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& terminf) {
  CreateDirectoryA((dir + "log").c_str(), nullptr);
  std::string text = "[TERMINF]\r\nLOG_LEVEL=DEBUG\r\nLOG_FILE_NAME=print\r\nDUMP_FILE_NAME=dump\r\n";
  // The pairs follow the log settings in the order given. A key given twice, or one that repeats a
  // log setting, is written as a second line and not merged.
  for (const auto& kv : terminf) text += kv.first + "=" + kv.second + "\r\n";
  text += "[END]\r\n";
  std::string path = dir + "setbench.ini";
  testkit::WriteFile(path, text);
  return path;
}

// Files are joined in the order the file system lists them, so a test should search the result and
// not rely on which file comes first. A missing log folder gives an empty string.
std::string ReadLogs(const std::string& dir) {
  std::string all;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "log\\*.txt").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return all;
  do all += testkit::ReadFile(dir + "log\\" + fd.cFileName);
  while (FindNextFileA(h, &fd));
  FindClose(h);
  return all;
}

// sock_ is set as the last step, after the connection stands. On an earlier return it stays
// INVALID_SOCKET, so Ok() is false and error_ holds the reason.
Peer::Peer() : sock_(INVALID_SOCKET) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  std::string portFile = WinPath(UnixDataRoot() + "/serialpeer/port");
  // atoi gives 0 for text without a leading number, so an empty or unreadable port text takes the
  // same error path as a bad port.
  int port = atoi(testkit::ReadFile(portFile).c_str());
  if (port <= 0) {
    error_ = "no serial peer: " + portFile + " is missing (the tallyroll_serialpeer fixture starts it)";
    return;
  }
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr;
  ZeroMemory(&addr, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_port = htons((u_short)port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, (sockaddr*)&addr, sizeof addr) != 0) {
    error_ = "cannot connect to the serial peer";
    closesocket(s);
    return;
  }
  DWORD timeout = 30000;  // no command takes this long; a dead peer fails the test instead of hanging it
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&timeout, sizeof timeout);
  sock_ = s;
}

Peer::~Peer() {
  if (sock_ != INVALID_SOCKET) closesocket(sock_);
}

std::string Peer::Command(const std::string& line) {
  if (sock_ == INVALID_SOCKET) return "err " + error_;
  std::string out = line + "\n";
  if (send(sock_, out.data(), (int)out.size(), 0) != (int)out.size()) return "err send";
  for (;;) {
    // The buffer is searched before recv, so a line that came in with earlier data is served
    // without waiting. Bytes after the line end stay in pending_ for the next command, and a reply
    // split over several packets is gathered by the loop.
    size_t nl = pending_.find('\n');
    if (nl != std::string::npos) {
      std::string reply = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      if (reply == "ok") return "";
      if (reply.compare(0, 3, "ok ") == 0) return reply.substr(3);
      return reply;
    }
    char buf[4096];
    int n = recv(sock_, buf, sizeof buf, 0);
    if (n <= 0) return "err no reply";
    pending_.append(buf, (size_t)n);
  }
}

static std::string FromHex(const std::string& hex) {
  std::string out;
  // "8801" gives the bytes 88 01. A single digit left at the end is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += (char)strtol(hex.substr(i, 2).c_str(), nullptr, 16);
  return out;
}

std::string Peer::Take(const std::string& dev, size_t minimum) {
  std::string reply = Command("take " + dev + " " + std::to_string(minimum));
  if (reply.compare(0, 4, "err ") == 0) {
    // ADD_FAILURE marks the test as failed but lets it run on, so the caller still gets a usable
    // empty string.
    ADD_FAILURE() << "serial peer: " << reply;
    return "";
  }
  return FromHex(reply);
}

std::vector<std::string> Peer::Frames(const std::string& dev) {
  std::string reply = Command("frames " + dev);
  std::vector<std::string> frames;
  if (reply.compare(0, 4, "err ") == 0) {
    ADD_FAILURE() << "serial peer: " << reply;
    return frames;
  }
  size_t p = 0;
  while (p < reply.size()) {
    size_t sp = reply.find(' ', p);
    if (sp == std::string::npos) sp = reply.size();
    // Skipping empty pieces means doubled spaces add no frames, and an empty reply gives an empty
    // list.
    if (sp > p) frames.push_back(reply.substr(p, sp - p));
    p = sp + 1;
  }
  return frames;
}

std::string Bitmap(int width, int height, const std::function<bool(int, int)>& dark) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, and (15 + 3) & ~3
  // gives 16. The 54 bytes before the pixels are the 14-byte file header and the 40-byte info
  // header.
  int stride = (width * 3 + 3) & ~3;
  int size = 54 + stride * height;
  std::string b(size, '\0');
  auto put32 = [&](int at, int v) {
    // The low byte goes first, so 54 is stored as 36 00 00 00.
    for (int i = 0; i < 4; ++i) b[at + i] = (char)((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);  // bottom-up
  b[26] = 1;
  b[28] = 24;
  put32(34, stride * height);
  for (int y = 0; y < height; ++y) {
    // The top row is stored last: with a height of 2, y = 0 starts one stride after the header and
    // y = 1 directly after it.
    int row = 54 + (height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      char v = dark(x, y) ? 0 : (char)0xFF;
      b[row + 3 * x] = b[row + 3 * x + 1] = b[row + 3 * x + 2] = v;
    }
  }
  return b;
}

namespace {

struct Box {
  HWND hwnd;
  std::string text;  // "caption|text"
};

BOOL CALLBACK FindBox(HWND hwnd, LPARAM param) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  char cls[32] = {0};
  GetClassNameA(hwnd, cls, sizeof cls);
  // "#32770" is the window class of Windows dialogs, which message boxes share. Returning TRUE
  // here skips the window and goes on with the enumeration; FALSE would end it.
  if (pid != GetCurrentProcessId() || strcmp(cls, "#32770") != 0 || !IsWindowVisible(hwnd)) return TRUE;
  char caption[256] = {0}, text[512] = {0};
  GetWindowTextA(hwnd, caption, sizeof caption);
  GetDlgItemTextA(hwnd, 0xFFFF, text, sizeof text);  // the message box's text control
  ((std::vector<Box>*)param)->push_back({hwnd, std::string(caption) + "|" + text});
  return TRUE;
}

}  // namespace

// The thread starts at once and uses lock_, seen_ and stop_, so thread_ must stay the last member
// declared: members are built in that order.
BoxCloser::BoxCloser() : thread_(&BoxCloser::Run, this) {}

BoxCloser::~BoxCloser() {
  {
    std::lock_guard<std::mutex> g(lock_);
    stop_ = true;
  }
  // The lock is released before the join, because Run needs it to read stop_; holding it here
  // would hang both threads.
  thread_.join();
}

void BoxCloser::Run() {
  // Handles of boxes already answered. A box can still be visible on the next pass, and this set
  // keeps it from being recorded twice.
  std::set<HWND> closing;
  for (;;) {
    {
      std::lock_guard<std::mutex> g(lock_);
      if (stop_) return;
    }
    // Closed windows are forgotten because Windows can give the same handle value to a later box.
    for (auto it = closing.begin(); it != closing.end();) it = IsWindow(*it) ? std::next(it) : closing.erase(it);
    std::vector<Box> found;
    EnumWindows(FindBox, (LPARAM)&found);
    for (const Box& b : found) {
      if (!closing.insert(b.hwnd).second) continue;
      {
        std::lock_guard<std::mutex> g(lock_);
        seen_.push_back(b.text);
      }
      // Posting does not wait for the box to react, so a slow box cannot hold up this thread.
      PostMessageA(b.hwnd, WM_COMMAND, IDOK, 0);
    }
    Sleep(50);
  }
}

std::vector<std::string> BoxCloser::Seen() {
  std::lock_guard<std::mutex> g(lock_);
  return seen_;
}

bool HaveDisplay() {
  const char* d = getenv("DISPLAY");
  return d && *d;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  // The narrowing cast lets callers write values such as 0x81 directly, and appending one by one
  // keeps zero bytes in the string.
  for (int b : bytes) s += (char)b;
  return s;
}

}  // namespace tallytest
