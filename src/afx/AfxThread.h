// Worker threads. The thread object exposes its handle; an auto-deleting object (the default)
// closes the handle and deletes itself when the thread ends, so a caller that keeps the
// handle starts the thread with CREATE_SUSPENDED, clears m_bAutoDelete, then ResumeThread,
// waits on m_hThread and deletes the object.
#pragma once
#include <windows.h>

typedef UINT(__cdecl* AFX_THREADPROC)(LPVOID param);

class CWinThread {
 public:
  virtual ~CWinThread();
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;

  HANDLE m_hThread;
  DWORD m_nThreadID;
  BOOL m_bAutoDelete;

  operator HANDLE() const { return m_hThread; }
  DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
  DWORD SuspendThread() { return ::SuspendThread(m_hThread); }
  BOOL SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }
  int GetThreadPriority() const { return ::GetThreadPriority(m_hThread); }

 private:
  friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD, LPSECURITY_ATTRIBUTES);
  CWinThread(AFX_THREADPROC proc, LPVOID param);
  static unsigned __stdcall Entry(void* self);
  AFX_THREADPROC m_pfnProc;
  LPVOID m_pParam;
};

// The thread runs proc(param); its exit code is proc's result. NULL (logged) when the thread
// cannot be started. createFlags: 0 or CREATE_SUSPENDED.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0, LPSECURITY_ATTRIBUTES security = NULL);
