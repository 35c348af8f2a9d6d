// AfxBeginThread: the worker runs with its parameter, an auto-deleting object goes away by
// itself, a kept one exposes a handle to wait on and the procedure's result as exit code.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "AfxThread.h"

namespace {

// Starts workers with AfxBeginThread and checks that they run, what their exit codes are and who
// deletes the thread object. Work carries a run counter and a manual-reset event that the worker
// sets; it lives on the test's stack, so each test waits for its worker before leaving.
struct Work {
  std::atomic<int> runs{0};
  HANDLE done = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ~Work() { ::CloseHandle(done); }
};

UINT __cdecl Count(LPVOID p) {
  Work* w = (Work*)p;
  ++w->runs;
  ::SetEvent(w->done);
  return 42;
}

UINT __cdecl Throws(LPVOID) { throw std::runtime_error("worker"); }

TEST(AfxBeginThread, AutoDeletingWorkerRuns) {
  Work w;
  CWinThread* t = AfxBeginThread(Count, &w);
  ASSERT_NE(t, nullptr);
  // Waits on the worker's own event, not on t, which may have deleted itself by now.
  ASSERT_EQ(::WaitForSingleObject(w.done, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(w.runs, 1);
}

TEST(AfxBeginThread, KeptThreadExposesItsHandleAndExitCode) {
  Work w;
  CWinThread* t = AfxBeginThread(Count, &w, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(t, nullptr);
  // Must be cleared while the thread is still suspended; once it runs, the object could vanish
  // before its handle is read.
  t->m_bAutoDelete = FALSE;
  EXPECT_EQ(t->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_EQ(::WaitForSingleObject(t->m_hThread, 0), (DWORD)WAIT_TIMEOUT) << "created suspended";
  EXPECT_EQ(w.runs, 0);
  t->ResumeThread();
  ASSERT_EQ(::WaitForSingleObject(t->m_hThread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(::GetExitCodeThread(*t, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_NE(t->m_nThreadID, 0u);
  // With m_bAutoDelete off, the test owns the object and frees it after the last use of its
  // handle.
  delete t;
}

TEST(AfxBeginThread, FailingWorkerEndsWithMinusOneAndNoProcedureIsRefused) {
  CWinThread* t = AfxBeginThread(Throws, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(t, nullptr);
  t->m_bAutoDelete = FALSE;
  t->ResumeThread();
  ASSERT_EQ(::WaitForSingleObject(t->m_hThread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  ::GetExitCodeThread(t->m_hThread, &code);
  // The exception ends the worker with -1, which reads as 0xFFFFFFFF in an unsigned DWORD.
  EXPECT_EQ(code, 0xFFFFFFFFu);
  delete t;
  EXPECT_EQ(AfxBeginThread(nullptr, nullptr), nullptr);
}

}  // namespace
