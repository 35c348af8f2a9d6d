// The agent's loop and status report (see Welo.h). Log module tag "CWelo".
#include "Welo.h"

#include <winsock2.h>
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "AfxThread.h"
#include "AfxUrl.h"
#include "HttpSocket.h"
#include "NoteLog.h"
#include "Paths.h"
#include "ReplyCheck.h"
#include "StatusReport.h"
#include "WeloState.h"
#include "ways.h"

namespace {

// Runs one life of the agent on the caller's thread. Run sets up the shared state, and PollLoop
// then repeats a cycle: read the settings, report through Exchange, carry out the reply's orders,
// wait. The self-checks and the download share the busy flag, taken with WeloTakeBusy, so they do
// not overlap. The two worker threads are kept in globals, and the destructor joins them before it
// deletes the locks they may use.
const char kTag[] = "CWelo";
const unsigned long kRetryMs = 5000;
const int kReplyMax = 5119;
const int kRequestMax = 2047;
const int kValueMax = 100;
// Field limits of the reply's members.
const size_t kFrequencyMax = 8, kUrlMax = 99, kFileNameMax = 63, kVersionInfoMax = 39;
// How long the end of a life waits for a thread before it leaves the library loaded for good.
const DWORD kJoinMs = 30000;

CWinThread* g_updateThread = NULL;
CWinThread* g_downloadThread = NULL;

// Starts proc(param) with its handle kept; null when it cannot start.
CWinThread* StartKept(AFX_THREADPROC proc, void* param) {
  // An MFC thread object deletes itself at its end by default. Starting suspended lets
  // m_bAutoDelete be cleared before the thread can finish, so Join has a valid object and handle
  // to wait on.
  CWinThread* t = AfxBeginThread(proc, param, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!t) return NULL;
  t->m_bAutoDelete = FALSE;
  t->ResumeThread();
  return t;
}

// Waits for the thread and deletes it. false when it did not end in time.
bool Join(CWinThread*& t, DWORD ms) {
  if (!t) return true;
  // After a timeout t keeps its value, because the thread still runs and its object must not be
  // deleted under it.
  if (WaitForSingleObject(t->m_hThread, ms) != WAIT_OBJECT_0) return false;
  delete t;
  t = NULL;
  return true;
}

// Seconds since the process started, in minutes.
double UptimeMinutes() {
  FILETIME created, exited, kernel, user, now;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  GetSystemTimeAsFileTime(&now);
  ULONGLONG c = ((ULONGLONG)created.dwHighDateTime << 32) | created.dwLowDateTime;
  ULONGLONG n = ((ULONGLONG)now.dwHighDateTime << 32) | now.dwLowDateTime;
  // The system clock may have been set back to before the process start. The unsigned difference
  // would then wrap to a huge uptime.
  if (n < c) return 0;
  // FILETIME counts in 100 ns units, so ten million make a second. Part seconds are dropped: 90.7
  // seconds give 1.5 minutes.
  return (double)((n - c) / 10000000ULL) / 60.0;
}

bool StagedAgentWaits() {
  char tmp[WELO_PATH_MAX];
  // The file counts only while giUnzip is 0, so a syncwell.tmp seen while that flag is set does
  // not end the loop yet.
  return giUnzip == 0 && WeloPath("syncwell.tmp", tmp, sizeof tmp) && WeloExists(tmp);
}

bool StartsWithTrue(const char* v) { return strncmp(v, "true", 4) == 0 || strncmp(v, "TRUE", 4) == 0; }

// A reply member; empty when it cannot be read or is longer than its limit.
void ReplyValue(const char* body, const char* key, size_t limit, char* out) {
  out[0] = '\0';
  // out must hold kValueMax bytes whatever the limit is, since the limit is tested after the copy.
  if (GetPropertyValueByJson(body, key, out, kValueMax) != 0) {
    out[0] = '\0';
    return;
  }
  if (strlen(out) > limit) {
    LOG_ERROR(kTag, "reply member %s is over %u characters: taken as empty", key, (unsigned)limit);
    out[0] = '\0';
  }
}

// One report and its reply. true when a well-formed reply is in body.
bool Exchange(char* server, char* object, INTERNET_PORT port, const char* report, int length, char* body) {
  // body must hold kReplyMax + 1 bytes. It is emptied first, so a failure before the receive loop
  // leaves no text from the last cycle.
  body[0] = '\0';
  CHttpSocket http;
  long headerLength = 0;
  http.FormatRequestHeader(server, object, length, headerLength, NULL, NULL, 0, 0, 0);
  if (http.Socket() != 1) {
    LOG_ERROR(kTag, "socket creat error");
    return false;
  }
  if (http.Connect(server, port) != 1) {
    LOG_ERROR(kTag, "socket Connect error");
    return false;
  }
  // The sum must leave room for the terminator in request. With a report of 511 bytes the header
  // may take up to 1536.
  if (headerLength + length > kRequestMax) {
    LOG_ERROR(kTag, "SendRequest error.: the request of %ld bytes is over %d", headerLength + length, kRequestMax);
    return false;
  }
  char request[kRequestMax + 1];
  memcpy(request, http.m_RequestBuffer, (size_t)headerLength);
  memcpy(request + headerLength, report, (size_t)length);
  request[headerLength + length] = '\0';
  if (http.SendRequest(request, headerLength + length) != 1) {
    LOG_ERROR(kTag, "SendRequest error.");
    return false;
  }
  LOG_INFO(kTag, "SendRequest success, Data: = %s", request);
  int received = 0;
  int r = http.GetResponseHeader(received);
  if (r != 0) {
    LOG_ERROR(kTag, "GetResponseHeader error, iRet:[%d], recv len:[%d]", r, received);
    return false;
  }
  http.SetTimeout(10000, 0);
  char field[30];
  // Without a Content-Length nothing is read: body stays empty and CheckStatusReply refuses it.
  long want = 0;
  if (http.GetField("Content-Length", field, sizeof field) >= 0) {
    char* end = NULL;
    want = strtol(field, &end, 10);
    if (want < 0 || want > kReplyMax) {
      LOG_ERROR(kTag, "Content-Length [%s] is not 0 to %d: the reply is refused", field, kReplyMax);
      return false;
    }
  }
  int got = 0;
  // One receive may bring less than was asked for, so the loop goes on until want bytes are there.
  // Asking for no more than want - got keeps the write inside body, with a byte left for the
  // terminator.
  while (got < want) {
    long piece = want - got < 1024 ? want - got : 1024;
    int n = http.Receive(body + got, piece);
    if (n <= 0) {
      body[got] = '\0';
      LOG_ERROR(kTag, "the reply ended after %d of %ld bytes", got, want);
      return false;
    }
    got += n;
  }
  body[got] = '\0';
  LOG_INFO(kTag, "receive content len: =[%d]", got);
  LOG_INFO(kTag, "receive content: =[len:%d][%s]", got, body);
  if (CheckStatusReply(body) != 0) {
    LOG_ERROR(kTag, "sReceiveDate is NULL or format error, send next.");
    return false;
  }
  return true;
}

}  // namespace

long long WaitSecondsOf(const char* frequency) {
  long long minutes = 0;
  for (const char* p = frequency; p && *p >= '0' && *p <= '9'; ++p) {
    minutes = minutes * 10 + (*p - '0');
    // Stops the growth long before 64 bits could overflow: "123456789" ends here and gives
    // 7407407340 seconds. Shorter input such as "15" gives 900, and text without leading digits
    // gives 0.
    if (minutes > 100000000LL) break;  // past eight digits
  }
  return minutes * 60;
}

bool NewerThan(const char* versionInfo, const char* willVersion) {
  // The length of willVersion sets how much is compared: "1.2.4" is newer than "1.2.3", but
  // "1.2.3b" is not, as its first five characters are equal. An empty willVersion makes nothing
  // newer.
  size_t n = strlen(willVersion);
  return n > 0 && strncmp(versionInfo, willVersion, n) > 0;
}

extern "C" int __stdcall syncwellRun(int* status) {
  char base[WELO_PATH_MAX];
  // The base folder must be set before the agent runs, because the settings files and other paths
  // are built from it.
  if (!status || !WeloProcessBase(base, sizeof base) || !WeloSetBase(base)) return -1;
  // A local object, so its destructor has ended the life before the host gets control back.
  CWelo welo;
  return welo.Run(status);
}

CWelo::CWelo() { memset(m_report, 0, sizeof m_report); }

CWelo::~CWelo() {
  // Comes before the joins: it sets the event that ends WeloSleepFor, so threads sleeping there
  // wake at once instead of using up the wait.
  WeloEndLife();
  bool joined = Join(g_updateThread, kJoinMs);
  // Join stands before && so that the second thread is waited for even when the first did not end.
  // The two waits together can take 60 seconds.
  joined = Join(g_downloadThread, kJoinMs) && joined;
  HttpSocketSetStopFlag(NULL);
  if (joined) {
    // Reached only with both threads gone. Otherwise the locks stay, and WeloBeginLife uses them
    // again in a later life.
    WeloDeleteLocks();
    return;
  }
  // A thread still runs library code (a network read that does not time out): the library
  // stays mapped for the life of the process rather than be freed under it.
  HMODULE self = NULL;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     (LPCSTR)(void*)&syncwellRun, &self);
  LOG_ERROR(kTag, "a thread of the agent did not end within %lu ms: the library stays loaded", (unsigned long)kJoinMs);
}

int CWelo::Run(volatile int* status) {
  LOG_INFO(kTag, "gszConfigFile: = [%s]", gszConfigFile);
  LOG_INFO(kTag, "gsOutTmp: = [%s]", gsOutTmp);
  LOG_INFO(kTag, "gsPOSINI: = [%s]", gsPOSINI);
  // Must come before PollLoop, which takes the busy flag and hands the new generation to a thread.
  WeloBeginLife(status);
  HttpSocketSetStopFlag(status);
  return PollLoop(status);
}

int CWelo::BuildStatusReport(const char* merchant, const char* terminal, const char* version,
                             const char* downloadVersion, volatile int* status, int kivoStatus, const char* code,
                             const char* message) {
  char os[192];
  GetOsVersionText(os, sizeof os);
  // The fields only borrow the pointers, so os and the caller's texts have to last until
  // FormatStatusReport returns.
  StatusReportFields f = {merchant, terminal, version, downloadVersion, status ? *status : 0, kivoStatus, code, message,
                          os};
  return FormatStatusReport(f, m_report, sizeof m_report);
}

int CWelo::PollLoop(volatile int* status) {
  // Passed by address to WeloSelfCheck. Once it is nonzero, the default self-check does not run
  // again in this life.
  int bDefSelfCheckFlg = 0;
  // code and message outlive a cycle on purpose: a self-check result stays here through failed
  // exchanges until a report gets a good reply.
  char code[3] = {0};
  char message[41] = {0};
  char down[WELO_PATH_MAX];
  WeloPath("down", down, sizeof down);

  if (WeloStopping()) return 1;  // a stop that came while the host swapped the library
  if (WeloIsFolder(down)) VersionFileUpdate();
  if (WeloStopping()) return 1;
  // The generation travels in the pointer value itself, so the thread needs no memory of this
  // call.
  g_updateThread = StartKept(UpdateKivoEXE, (void*)(UINT_PTR)WeloGeneration());
  if (!g_updateThread) LOG_ERROR(kTag, "AfxBeginThread UpdateKivoEXE error");
  if (StagedAgentWaits()) return 0;
  int w = WeloWrite(WELO_WELOCFG, "IMMEDIATE_FLG", "0");
  if (w != 0) LOG_ERROR(kTag, "SetCfgItem IMMEDIATE_FLG error: iRet = [%d]", w);
  char merchant[16];
  // Read once per life, unlike TERM_ID and VER, so a changed MCHT_ID shows up in reports after the
  // next start.
  if (WeloRead(kTag, WELO_SETBENCH, "MCHT_ID", merchant, sizeof merchant) != 0) return -1;
  w = WeloWrite(WELO_SETBENCH, "KIVO_STATE", "0");
  if (w != 0) {
    LOG_ERROR(kTag, "SetCfgItem error: iRet = [%d]", w);
    return -1;
  }
  char url[256];
  if (WeloRead(kTag, WELO_WELOCFG, "URL", url, sizeof url) != 0) return -1;
  LOG_INFO(kTag, "strRequest : = [%s]", url);
  unsigned long service = 0;
  CString serverText, objectText;
  INTERNET_PORT port = 0;
  if (!AfxParseURL(url, service, serverText, objectText, port)) LOG_ERROR(kTag, "URL [%s] cannot be parsed", url);
  char server[256], object[256];
  snprintf(server, sizeof server, "%s", (const char*)serverText);
  snprintf(object, sizeof object, "%s", (const char*)objectText);

  // The download block lives here, as long as the threads that read it.
  static char block[DOWNLOAD_BLOCK];
  static char body[kReplyMax + 1];
  for (;;) {
    if (WeloStopping()) return 1;
    char terminal[9], version[30], will[30], delayText[9];
    // These four settings are required: a failed read ends the life with -1. The two KIVO_
    // settings below are retried after kRetryMs instead.
    if (WeloRead(kTag, WELO_SETBENCH, "TERM_ID", terminal, sizeof terminal) != 0) return -1;
    if (WeloRead(kTag, WELO_SETBENCH, "VER", version, sizeof version) != 0) return -1;
    if (WeloRead(kTag, WELO_WELOCFG, "WILL_VERSION_NO", will, sizeof will) != 0) return -1;
    if (WeloRead(kTag, WELO_WELOCFG, "DEFAULT_SELFCHECK_TIME", delayText, sizeof delayText) != 0) return -1;
    // A will that begins with the whole of version counts as the same, and null leaves
    // downloadVersion out of the report.
    const char* downloadVersion = strncmp(will, version, strlen(version)) != 0 ? will : NULL;
    long delay = strtol(delayText, NULL, 10);

    char kivoState[256], isOpen[256];
    if (WeloRead(kTag, WELO_SETBENCH, "KIVO_STATE", kivoState, sizeof kivoState) != 0 ||
        WeloRead(kTag, WELO_SETBENCH, "KIVO_ISOPEN", isOpen, sizeof isOpen) != 0) {
      if (!WeloSleep(kRetryMs)) return 1;
      continue;
    }
    int kivoStatus = KivoStatusOf(isOpen);

    // WeloTakeBusy stands last because it changes state: were a later condition to fail, the flag
    // would stay set with nobody to clear it. The first giCS test is a quick look; the call
    // decides under the lock.
    if (giCS == 0 && UptimeMinutes() >= (double)delay && bDefSelfCheckFlg == 0 && kivoState[0] == '0' &&
        WeloTakeBusy()) {
      LOG_INFO(kTag, "welo defalut self check begin.");
      memset(code, 0, sizeof code);
      memset(message, 0, sizeof message);
      int r = WeloSelfCheck(code, message, &bDefSelfCheckFlg);
      if (r != 0) LOG_ERROR(kTag, "WeloSelfCheck error, iRet:[%d]", r);
      LOG_INFO(kTag, "welo defalut self check end.");
      // Released before the stop test, so no return leaves the flag set.
      WeloSetBusy(0);
      if (WeloStopping()) return 1;
    }

    int length = BuildStatusReport(merchant, terminal, version, downloadVersion, status, kivoStatus, code, message);
    LOG_INFO(kTag, "JSON Format Data[len:%d]: = %s", length, m_report);
    if (length <= 0 || !Exchange(server, object, port, m_report, length, body)) {
      if (!WeloSleep(kRetryMs)) return 1;
      continue;
    }

    // Done only after a good reply, so a failed exchange sends the same status again.
    WeloMarkReported();
    if (kivoStatus != KIVO_STATUS_NONE) {
      // An empty text reads as KIVO_STATUS_NONE in the next cycle, so the value is not reported
      // again after a good reply.
      int r = WeloWrite(WELO_SETBENCH, "KIVO_ISOPEN", "");
      if (r != 0) LOG_ERROR(kTag, "Write ConfigFile Segment failed[%s]", "写入kivoconfig.ini配置文件配置参数KIVO_ISOPEN失败");
    }
    char frequency[kValueMax], isCheck[kValueMax], isUpgrade[kValueMax], upgradeUrl[kValueMax],
        versionInfo[kValueMax];
    // A member that cannot be read comes back empty and does nothing: no check, no upgrade, and
    // for frequency no wait.
    ReplyValue(body, "frequency", kFrequencyMax, frequency);
    ReplyValue(body, "isCheck", kValueMax, isCheck);
    ReplyValue(body, "isUpgrade", kValueMax, isUpgrade);
    ReplyValue(body, "url", kUrlMax, upgradeUrl);
    ReplyValue(body, "versionInfo", kVersionInfoMax, versionInfo);
    LOG_INFO(kTag, "bUpgrade value: =[%s]", isUpgrade);
    LOG_INFO(kTag, "szUpdateVersionInfo value: =[%s]", versionInfo);
    LOG_INFO(kTag, "szFrequency value: =[%s]", frequency);
    LOG_INFO(kTag, "bIsCheck value: =[%s], sKivoState:=[%s]", isCheck, kivoState);
    // The report with these values has arrived. A self-check ordered below fills them anew for the
    // next report.
    memset(code, 0, sizeof code);
    memset(message, 0, sizeof message);

    if (StartsWithTrue(isCheck) && kivoState[0] == '0') {
      // The ordered self-check takes the busy flag too, so it never runs beside an update turn.
      if (!WeloTakeBusy()) {
        // The order is not kept for later: another reply has to carry isCheck again.
        LOG_WARN(kTag, "welo real time self check skipped: a download or an update runs");
      } else {
        LOG_INFO(kTag, "welo real time self check begin.");
        int done = 0;
        int r = WeloSelfCheck(code, message, &done);
        if (r != 0) LOG_ERROR(kTag, "WeloSelfCheck error, iRet:[%d]", r);
        LOG_INFO(kTag, "welo real time self check end.");
        WeloSetBusy(0);
        if (WeloStopping()) return 1;
      }
    }

    if (StartsWithTrue(isUpgrade) && versionInfo[0] && upgradeUrl[0]) {
      // "a/b/pkg.zip" gives "pkg.zip"; an address without a slash is taken whole as the name.
      const char* slash = strrchr(upgradeUrl, '/');
      const char* fileName = slash ? slash + 1 : upgradeUrl;
      LOG_INFO(kTag, "sFileName: =[%s]", fileName);
      // Read again because a self-check may have run since the top of the cycle and the stored
      // version may have changed.
      if (WeloRead(kTag, WELO_WELOCFG, "WILL_VERSION_NO", will, sizeof will) != 0) {
        if (!WeloSleep(kRetryMs)) return 1;
        continue;
      }
      LOG_INFO(kTag, "szUpdateVersionInfo:=[%s],sWillVersionNo: = [%s], giCS:=[%ld]", versionInfo, will, giCS);
      if (strlen(fileName) > kFileNameMax) {
        LOG_ERROR(kTag, "the package name [%s] is over %u characters: no download", fileName, (unsigned)kFileNameMax);
      } else if (NewerThan(versionInfo, will) && giCS == 0 && WeloTakeBusy()) {
        Join(g_downloadThread, INFINITE);  // the last one has cleared the flag: it is ending
        // The copies below leave out their terminators, so this zeroing supplies them. It must
        // follow the join, as the earlier thread was given the same block.
        memset(block, 0, sizeof block);
        memcpy(block + DOWNLOAD_URL, upgradeUrl, strlen(upgradeUrl));
        memcpy(block + DOWNLOAD_NAME, fileName, strlen(fileName));
        memcpy(block + DOWNLOAD_VERSION, versionInfo, strlen(versionInfo));
        g_downloadThread = StartKept(DownloadThread, block);
        if (!g_downloadThread) {
          LOG_ERROR(kTag, "AfxBeginThread error");
          // A started thread takes over the busy flag. Without one, nobody else would clear it and
          // later downloads and self-checks would be shut out.
          WeloSetBusy(0);
        }
      }
    }

    char stored[256];
    if (WeloRead(kTag, WELO_WELOCFG, "FREQUENCY", stored, sizeof stored) != 0) {
      if (!WeloSleep(kRetryMs)) return 1;
      continue;
    }
    LOG_INFO(kTag, "szFrequencyOld: = [%s], szFrequency:=[%s]", stored, frequency);
    // An empty frequency compares equal over zero characters, so it does not overwrite the stored
    // one.
    if (strncmp(stored, frequency, strlen(frequency)) != 0) {
      int r = WeloWrite(WELO_WELOCFG, "FREQUENCY", frequency);
      if (r != 0) {
        LOG_ERROR(kTag, "SetCfgItem error: iRet = [%d]", r);
        if (!WeloSleep(kRetryMs)) return 1;
        continue;
      }
    }
    // For "15" this makes 900 sleeps of a second each; a stop ends the wait early.
    for (long long s = WaitSecondsOf(frequency); s > 0; --s)
      if (!WeloSleep(1000)) return 1;
    if (StagedAgentWaits()) return 0;
    LOG_INFO(kTag, "**************************************************");
  }
}
