// AfxBeginThread over the runtime's thread start, so the C runtime is set up on the thread.
#include "AfxThread.h"

#include <errno.h>
#include <process.h>

#include "AfxImpl.h"
#include "NoteLog.h"

// Runs a caller's procedure on its own thread, with a heap object holding the thread's handle and
// id. AfxBeginThread makes the object and starts the thread on Entry, which calls the procedure
// and turns an exception into exit code (unsigned)-1. With m_bAutoDelete set Entry then deletes
// the object, and the destructor closes the handle.
CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param)
    : m_hThread(NULL), m_nThreadID(0), m_bAutoDelete(TRUE), m_pfnProc(proc), m_pParam(param) {}

CWinThread::~CWinThread() {
  if (m_hThread) ::CloseHandle(m_hThread);
}

unsigned __stdcall CWinThread::Entry(void* self) {
  CWinThread* t = (CWinThread*)self;
  unsigned code = 0;
  try {
    code = t->m_pfnProc(t->m_pParam);
  } catch (...) {
    LOG_ERROR(AfxLogTag(), "thread %lu: its procedure failed", (unsigned long)t->m_nThreadID);
    code = (unsigned)-1;
  }
  if (t->m_bAutoDelete) delete t;
  return code;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES security) {
  if (!proc) return nullptr;
  CWinThread* t = new CWinThread(proc, param);
  unsigned id = 0;
  // Suspended whatever the caller asked for, so that the handle and id are stored before Entry can
  // use or delete the object.
  uintptr_t h = _beginthreadex(security, stackSize, &CWinThread::Entry, t, CREATE_SUSPENDED, &id);
  if (!h) {
    LOG_ERROR(AfxLogTag(), "AfxBeginThread: the thread cannot be started, errno %d", errno);
    delete t;
    return nullptr;
  }
  t->m_hThread = (HANDLE)h;
  t->m_nThreadID = id;
  if (priority != THREAD_PRIORITY_NORMAL) ::SetThreadPriority(t->m_hThread, priority);
  if (!(createFlags & CREATE_SUSPENDED)) ::ResumeThread(t->m_hThread);
  return t;
}
