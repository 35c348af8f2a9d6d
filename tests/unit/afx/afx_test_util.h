// Helpers of the layer's window tests: a watchdog that ends stuck message loops and a closer
// for the message boxes a test provokes. Every wait here is bounded.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace afxtest {

// After timeoutMs without Disarm, posts WM_QUIT to the creating thread: every loop of the layer
// then ends (a modal loop with -1) and the test fails instead of hanging.
class Watchdog {
 public:
  explicit Watchdog(DWORD timeoutMs = 20000)
      : m_thread(::GetCurrentThreadId()), m_stop(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    m_worker = std::thread([this, timeoutMs] {
      if (::WaitForSingleObject(m_stop, timeoutMs) == WAIT_TIMEOUT) {
        m_fired = true;
        ::PostThreadMessageA(m_thread, WM_QUIT, 99, 0);
      }
    });
  }
  ~Watchdog() {
    ::SetEvent(m_stop);
    m_worker.join();
    ::CloseHandle(m_stop);
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  bool Fired() const { return m_fired; }

 private:
  DWORD m_thread;
  HANDLE m_stop;
  std::atomic<bool> m_fired{false};
  std::thread m_worker;
};

// Waits up to timeoutMs for a top-level dialog-class window with this caption on any thread,
// records its text, and presses its OK button.
class BoxCloser {
 public:
  BoxCloser(const std::string& caption, DWORD timeoutMs = 10000) {
    m_worker = std::thread([this, caption, timeoutMs] {
      for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
        HWND box = ::FindWindowA("#32770", caption.c_str());
        if (box && ::IsWindowVisible(box)) {
          char text[512] = "";
          HWND label = ::GetDlgItem(box, 0xFFFF);
          if (label) ::GetWindowTextA(label, text, sizeof text);
          m_text = text;
          m_found = true;
          ::PostMessageA(box, WM_COMMAND, IDOK, 0);
          return;
        }
        ::Sleep(50);
      }
    });
  }
  ~BoxCloser() { Join(); }
  void Join() {
    if (m_worker.joinable()) m_worker.join();
  }
  bool Found() {
    Join();
    return m_found;
  }
  std::string Text() {
    Join();
    return m_text;
  }

 private:
  std::atomic<bool> m_found{false};
  std::string m_text;
  std::thread m_worker;
};

inline std::string WindowText(HWND h) {
  char text[512] = "";
  if (h) ::GetWindowTextA(h, text, sizeof text);
  return text;
}

}  // namespace afxtest
