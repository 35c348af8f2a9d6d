// tradepost.dll: UpTrade and its worker, which sends every waiting line of the record file as one
// SOAP request over a TLS connection of its own, marks the lines the back office accepted and
// replaces the file through a temporary copy. The caller's thread runs the progress dialog.
#include "Upload.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "Afx.h"
#include "CfgFile.h"
#include "CfgProfile.h"
#include "FileUtil.h"
#include "HttpSocket.h"
#include "KivoPlatform.h"
#include "NoteLog.h"
#include "Paths.h"
#include "UploadLines.h"
#include "UploadProgressDlg.h"
#include "UploadSoap.h"
#include "Utf8Text.h"

SSL* gUploadSsl = nullptr;
SSL_CTX* gUploadCtx = nullptr;
SOCKET gUploadSocket = INVALID_SOCKET;

namespace {

const char kTag[] = "Tradepost";          // TLS routines and the environment
const char kWorkerTag[] = "UpTrade_health";
const char kCaFileName[] = "uptradeca.pem";
// The installation's default upload address, written into welocfg.ini when UPTRADEURL is missing.
const char kInstallKey[] = "SOFTWARE\\Velmora\\KIVO";
const char kDefaultUrlValue[] = "UpTradeUrl";
const DWORD kReceiveTimeoutMs = 60000;    // every read of the handshake and the reply
const DWORD kReplyTimeMs = 60000;         // the whole reply

class CTradepostApp : public CWinApp {
 public:
  CTradepostApp() : CWinApp("tradepost") { m_pszLogTag = kTag; }
};
CTradepostApp theApp;

CUploadProgressDlg gProgressDlg;  // the one dialog, for the life of the library
char gRecordPath[KIVO_PATH_MAX];
char gTmpPath[KIVO_PATH_MAX + 3];
char gSetbenchIni[KIVO_PATH_MAX];
char gCaFile[KIVO_PATH_MAX];
char gRequest[UPLOAD_REQUEST_MAX + 1];
char gBody[UPLOAD_REQUEST_MAX + 1];
char gReply[UPLOAD_REPLY_MAX + 1];
UploadLine gLine;
char gNoObject[] = "";  // the request path is fixed: the header ignores the object argument

// Winsock is started for each upload and released when the worker ends.
bool gWinsockUp = false;

bool JoinPath(char* out, size_t cap, const char* folder, const char* name) {
  int n = snprintf(out, cap, "%s%s", folder, name);
  if (n < 0 || (size_t)n >= cap) {
    out[0] = '\0';
    return false;
  }
  return true;
}

// The installation's default address (REG_SZ). 0, or -1 when there is none.
int ReadDefaultUploadUrl(char* out, DWORD cap) {
  out[0] = '\0';
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstallKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return -1;
  DWORD type = 0, size = cap - 1;
  LONG rc = RegQueryValueExA(key, kDefaultUrlValue, nullptr, &type, (BYTE*)out, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ || size == 0) {
    out[0] = '\0';
    return -1;
  }
  out[size < cap ? size : cap - 1] = '\0';
  return out[0] ? 0 : -1;
}

// MCHT_ID, TERM_ID and VER of setbench.ini must be readable; they are logged, not sent.
bool ReadTerminalIds() {
  const struct {
    const char* key;
    const char* logText;
  } ids[] = {{"MCHT_ID", "sMchtId: = [%s]"}, {"TERM_ID", "sTermNo: = [%s]"}, {"VER", "sVersionNo: = [%s]"}};
  for (const auto& id : ids) {
    char value[CFG_MAX_VALUE + 3];
    if (GetCfgItemN(gSetbenchIni, "TERMINF", id.key, value, sizeof value) != 0) {
      char text[128];
      snprintf(text, sizeof text, "读取kivoconfig.ini配置文件配置参数%s失败", id.key);
      LOG_ERROR(kWorkerTag, "Read ConfigFile Segment failed[%s]", text);
      return false;
    }
    LOG_INFO(kWorkerTag, id.logText, value);
  }
  return true;
}

// UPTRADEURL of welocfg.ini; when it is missing, the installation's default is added for the
// next upload and this one goes on with the empty address. 0, or -2.
int ReadUploadUrl(char* url, size_t cap) {
  if (GetCfgItemN(gsPOSINI, "TERMINF", "UPTRADEURL", url, cap) == 0) return 0;
  url[0] = '\0';
  LOG_ERROR(kWorkerTag, "Read ConfigFile Segment failed[%s]", "读取weloconfig.ini配置文件配置参数UPTRADEURL失败");
  char def[CFG_MAX_VALUE + 1];
  if (ReadDefaultUploadUrl(def, sizeof def) != 0) {
    LOG_ERROR(kWorkerTag, "the installation has no default upload address (%s)", kDefaultUrlValue);
    LOG_ERROR(kWorkerTag, "add UPTRADEURL parameter fail!");
    return -2;
  }
  if (WriteCfgProfileString(gsPOSINI, "TERMINF", "UPTRADEURL", def) != 0) {
    LOG_ERROR(kWorkerTag, "add UPTRADEURL parameter fail!");
    return -2;
  }
  LOG_INFO(kWorkerTag, "add UPTRADEURL parameter = [%s]", def);
  return 0;
}

const char* ErrorClassText(int e) {
  switch (e) {
    case SSL_ERROR_NONE: return "SSL_ERROR_NONE";
    case SSL_ERROR_SSL: return "SSL_ERROR_SSL";
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE: return "SSL_ERROR_WANT_READ";
    case SSL_ERROR_WANT_X509_LOOKUP: return "SSL_ERROR_WANT_X509_LOOKUP";
    case SSL_ERROR_SYSCALL: return "SSL_ERROR_SYSCALL";
    case SSL_ERROR_ZERO_RETURN: return "SSL_ERROR_ZERO_RETURN";
    case SSL_ERROR_WANT_CONNECT:
    case SSL_ERROR_WANT_ACCEPT: return "SSL_ERROR_WANT_CONNECT";
    default: return nullptr;
  }
}

const char* LatestReason() {
  const char* r = ERR_reason_error_string(ERR_peek_last_error());
  return r ? r : "";
}

// The reply: read until the peer closes, the header's Content-Length is there, the buffer is
// full or the time is up; judged on everything read. Its length.
int ReadReply() {
  int total = 0;
  DWORD start = GetTickCount();
  while (total < UPLOAD_REPLY_MAX) {
    int n = SSL_read(gUploadSsl, gReply + total, UPLOAD_REPLY_MAX - total);
    if (n < 1) {
      if (total == 0) {
        gReply[0] = '\0';
        LOG_ERROR(kWorkerTag, "SSL_read error, Data:[len=%d] = %s", n, gReply);
      }
      break;
    }
    total += n;
    if (IsReplyComplete(gReply, (size_t)total) || GetTickCount() - start >= kReplyTimeMs) break;
  }
  gReply[total] = '\0';
  LOG_INFO(kWorkerTag, "SSL_read, Data:[len=%d] = %s", total, gReply);
  return total;
}

// The connection of one line: socket, TCP connection, TLS. 0, or -3 (what was opened is released).
int OpenLineConnection(CHttpSocket& http, char* server, int port) {
  if (http.Socket() != 1) {
    LOG_ERROR(kWorkerTag, "socket creat error");
    return -3;
  }
  gUploadSocket = http.GetSocket();
  if (http.Connect(server, port) != 1) {
    LOG_ERROR(kWorkerTag, "socket Connect error");
    return -3;
  }
  // No read of the handshake or the reply may wait for ever.
  DWORD ms = kReceiveTimeoutMs;
  setsockopt(gUploadSocket, SOL_SOCKET, SO_RCVTIMEO, (const char*)&ms, sizeof ms);
  if (InitCTX() != 0) {
    LOG_ERROR(kWorkerTag, "InitCTX error");
    return -3;
  }
  if (TlsConnect(gUploadSocket, server) != 0) {
    LOG_ERROR(kWorkerTag, "SSL_Set error");
    TlsClose();
    return -3;
  }
  return 0;
}

enum LineResult { LINE_SENT, LINE_TOO_BIG };

// Sends one waiting line and marks it "1" when the back office accepted it. LINE_SENT,
// LINE_TOO_BIG (nothing sent, the line unchanged), -3 or -4.
int SendLine(int index, char* server, int port) {
  // From the second character through the line feed, in UTF-8.
  CString text(gLine.raw + 1, (int)gLine.textLen - 1);
  AnsiToUtf8(text);
  if (gLine.hasEnd) text += '\n';
  long bodyLen = BuildSoapBody(text, (size_t)text.GetLength(), gBody, sizeof gBody);
  long headLen = 0;
  if (bodyLen >= 0) {
    CHttpSocket sizing;  // the header as the line's connection will build it
    sizing.m_Port = port;
    sizing.FormatRequestHeader(server, gNoObject, bodyLen, headLen, nullptr, nullptr, 0, 0, 0);
  }
  if (bodyLen < 0 || headLen + bodyLen > UPLOAD_REQUEST_MAX) {
    LOG_ERROR(kWorkerTag, "Data index %d: its request would pass %d bytes; not sent, kept as it is", index,
              UPLOAD_REQUEST_MAX);
    return LINE_TOO_BIG;
  }

  CHttpSocket http;
  int rc = OpenLineConnection(http, server, port);
  if (rc != 0) {
    gUploadSocket = INVALID_SOCKET;
    return rc;
  }
  const char* head = http.FormatRequestHeader(server, gNoObject, bodyLen, headLen, nullptr, nullptr, 0, 0, 0);
  memcpy(gRequest, head, (size_t)headLen);
  memcpy(gRequest + headLen, gBody, (size_t)bodyLen);
  int reqLen = (int)(headLen + bodyLen);
  gRequest[reqLen] = '\0';
  if (SSL_write(gUploadSsl, gRequest, reqLen) < reqLen) {
    LOG_ERROR(kWorkerTag, "SSL_write error, Data: =\n%s", gRequest);
    TlsClose();
    gUploadSocket = INVALID_SOCKET;
    return -4;
  }
  LOG_INFO(kWorkerTag, "SSL_write, Data: =\n%s", gRequest);
  int replyLen = ReadReply();
  TlsClose();
  http.CloseSocket();
  gUploadSocket = INVALID_SOCKET;
  if (IsReplyAccepted(gReply, (size_t)replyLen)) {
    LOG_INFO(kWorkerTag, "Data index %d OK", index);
    gLine.raw[0] = '1';
  }
  LOG_INFO(kWorkerTag, "Receive Data:[len=%d] = %s", replyLen, gReply);
  return LINE_SENT;
}

bool WriteRaw(FILE* out, const char* data, size_t n) {
  return fwrite(data, 1, n, out) == n && fflush(out) == 0;
}

// One pass over the open record file into the temporary file. 0, -1 (a write failed), -3, -4.
int UploadLines(FILE* in, FILE* out, char* server, int port) {
  long position = 0;
  for (int index = 1;; ++index) {
    UploadLineKind kind = ReadUploadLine(in, &gLine);
    if (kind == UPLOAD_LINE_EOF) return 0;
    if (kind == UPLOAD_LINE_SHORT) {
      // Before the end of the file it is no end: it and the rest stay as they are.
      LOG_INFO(kWorkerTag, "Data index %d: a line of %u characters ends the pass; it and the rest are kept",
               index, (unsigned)gLine.textLen);
      return WriteRaw(out, gLine.raw, gLine.rawLen) && CopyFileRest(in, out) >= 0 && fflush(out) == 0 ? 0 : -1;
    }
    LOG_INFO(kWorkerTag, "Data index %d start", index);
    if (kind == UPLOAD_LINE_LONG) {
      LOG_ERROR(kWorkerTag, "Data index %d: over %d characters; not sent, kept as it is", index, UPLOAD_LINE_MAX);
      if (!WriteRaw(out, gLine.raw, gLine.rawLen)) return -1;
      long rest = gLine.hasEnd ? 0 : CopyLineRest(in, out);
      if (rest < 0 || fflush(out) != 0) return -1;
      position += (long)gLine.rawLen + rest;
      continue;
    }
    if (gLine.raw[0] != '0') {
      LOG_INFO(kWorkerTag, "Data index %d ingore", index);
      position += (long)gLine.rawLen;
      continue;
    }
    int rc = SendLine(index, server, port);
    if (rc < 0) return rc;
    if (!WriteRaw(out, gLine.raw, gLine.rawLen)) return -1;
    position += (long)gLine.rawLen;
    SetUploadProgress(position);
  }
}

// Opens the files, runs the pass and replaces the record file. UpTrade's result.
int UploadFile(char* server, int port) {
  FILE* in = fopen(gRecordPath, "rb");
  if (!in) {
    LOG_ERROR(kWorkerTag, "open [%s] error", gRecordPath);
    return -1;
  }
  if (!JoinPath(gTmpPath, sizeof gTmpPath, gRecordPath, "tmp")) {
    fclose(in);
    return -1;
  }
  FILE* out = fopen(gTmpPath, "wb");
  if (!out) {
    LOG_ERROR(kWorkerTag, "create [%s] error", gTmpPath);
    fclose(in);
    return -1;
  }
  fseek(in, 0, SEEK_END);
  long size = ftell(in);
  fseek(in, 0, SEEK_SET);
  gProgressDlg.SetRange(size > 0 ? size : 0);
  SetUploadProgress(1);

  int rc = UploadLines(in, out, server, port);
  fclose(in);
  if (fclose(out) != 0 && rc == 0) rc = -1;
  if (rc == -1) LOG_ERROR(kWorkerTag, "write [%s] error", gTmpPath);
  if (rc == 0 && PlatReplaceFile(gTmpPath, gRecordPath) != 0) {
    LOG_ERROR(kWorkerTag, "replace %s by %s failed, error %lu: the record file is unchanged", gRecordPath,
              gTmpPath, (unsigned long)GetLastError());
    rc = -1;
  }
  if (rc != 0) {
    DeleteFileA(gTmpPath);
    return rc;
  }
  LOG_INFO(kWorkerTag, "Renamed %s to %s", gTmpPath, gRecordPath);
  return 0;
}

int RunUpload() {
  if (InitUploadEnv() != 0) return -3;
  if (!ReadTerminalIds()) return -2;
  char url[CFG_MAX_VALUE + 3];
  if (ReadUploadUrl(url, sizeof url) != 0) return -2;
  LOG_INFO(kWorkerTag, "strRequest : = [%s]", url);
  unsigned long service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  if (!AfxParseURL(url, service, server, object, port) || port == 0) port = 443;
  char host[CFG_MAX_VALUE + 3];
  snprintf(host, sizeof host, "%s", (const char*)server);
  return UploadFile(host, port);
}

}  // namespace

extern "C" int __stdcall UpTrade(const char* recordPath) {
  if (!recordPath || strnlen(recordPath, KIVO_PATH_MAX) >= KIVO_PATH_MAX) return -1;
  memcpy(gRecordPath, recordPath, strlen(recordPath) + 1);
  gProgressDlg.BeginUpload();
  CWinThread* worker = AfxBeginThread(UploadWorker, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!worker) return -1;
  worker->m_bAutoDelete = FALSE;
  worker->ResumeThread();
  gProgressDlg.DoModal();
  // The dialog may close early (Esc): the upload still runs to its end.
  WaitForSingleObject(worker->m_hThread, INFINITE);
  DWORD code = (DWORD)-1;
  GetExitCodeThread(worker->m_hThread, &code);
  delete worker;
  return (int)code;
}

UINT __cdecl UploadWorker(LPVOID) {
  int rc = RunUpload();
  if (gWinsockUp) {
    WSACleanup();
    gWinsockUp = false;
  }
  gProgressDlg.EndUpload();
  return (UINT)rc;
}

int InitUploadEnv() {
  InitPaths();
  // The upload's settings and its log settings are in welocfg.ini.
  if (!JoinPath(gsPOSINI, sizeof gsPOSINI, gsBasePath, "welocfg.ini") ||
      !JoinPath(gSetbenchIni, sizeof gSetbenchIni, gsBasePath, "setbench.ini") ||
      !JoinPath(gCaFile, sizeof gCaFile, gsBasePath, kCaFileName))
    LOG_ERROR(kTag, "the library's folder [%s] is too long", gsBasePath);
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
    WSACleanup();
    LOG_ERROR(kTag, "WSAStartup error");
    return -1;
  }
  gWinsockUp = true;
  return 0;
}

int InitCTX() {
  SSL_load_error_strings();
  SSL_library_init();
  OPENSSL_add_all_algorithms_noconf();
  gUploadCtx = SSL_CTX_new(SSLv23_client_method());
  if (!gUploadCtx) {
    ERR_print_errors_fp(stderr);
    LOG_ERROR(kTag, "SSL_CTX_new error %s", LatestReason());
    return -1;
  }
  SSL_CTX_set_verify(gUploadCtx, SSL_VERIFY_PEER, nullptr);
  // The installation's trusted certificates: there is no fall-back that accepts any server.
  if (!gCaFile[0] || SSL_CTX_load_verify_locations(gUploadCtx, gCaFile, nullptr) != 1) {
    LOG_ERROR(kTag, "load the trusted certificates [%s] error %s", gCaFile, LatestReason());
    SSL_CTX_free(gUploadCtx);
    gUploadCtx = nullptr;
    return -1;
  }
  return 0;
}

int TlsConnect(SOCKET s, const char* ip) {
  gUploadSsl = SSL_new(gUploadCtx);
  if (!gUploadSsl) {
    LOG_ERROR(kTag, "SSL_new error");
    return -1;
  }
  // The certificate must name the address the upload connects to.
  if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(gUploadSsl), ip) != 1) {
    LOG_ERROR(kTag, "the server address [%s] cannot be checked: %s", ip, LatestReason());
    return -1;
  }
  if (SSL_set_fd(gUploadSsl, (int)s) != 1) {
    LOG_ERROR(kTag, "SSL_set_fd error:%s", LatestReason());
    return -1;
  }
  SSL_ctrl(gUploadSsl, SSL_CTRL_MODE, SSL_MODE_AUTO_RETRY, nullptr);
  int ret = SSL_connect(gUploadSsl);
  if (ret != 1) {
    int sysErrno = errno, sockErr = WSAGetLastError();  // before the log's own calls change them
    int e = SSL_get_error(gUploadSsl, ret);
    const char* text = ErrorClassText(e);
    if (text)
      LOG_ERROR(kTag, "%s", text);
    else
      LOG_ERROR(kTag, "SSL_connect was not successful, iRet:[%d], SSL_get_error iRetCode:[%d]", ret, e);
    LOG_ERROR(kTag, "ssl state:%s, errno:%d, %s", SSL_state_string_long(gUploadSsl), sysErrno, strerror(sysErrno));
    LOG_ERROR(kTag, "verify result: %s; socket error %d; %s",
              X509_verify_cert_error_string(SSL_get_verify_result(gUploadSsl)), sockErr, LatestReason());
    return -1;
  }
  X509* cert = SSL_get_peer_certificate(gUploadSsl);
  if (!cert) {
    LOG_ERROR(kTag, "SSL_get_peer_certificate error");
    return -1;
  }
  char* subject = X509_NAME_oneline(X509_get_subject_name(cert), nullptr, 0);
  char* issuer = subject ? X509_NAME_oneline(X509_get_issuer_name(cert), nullptr, 0) : nullptr;
  if (!subject)
    LOG_ERROR(kTag, "X509_NAME_oneline  X509_get_subject_name error.");
  else if (!issuer)
    LOG_ERROR(kTag, "X509_NAME_oneline  X509_get_issuer_name error.");
  else
    LOG_INFO(kTag, "server certificate: subject [%s], issuer [%s]", subject, issuer);
  bool ok = subject && issuer;
  OPENSSL_free(subject);
  OPENSSL_free(issuer);
  X509_free(cert);
  return ok ? 0 : -1;
}

void TlsClose() {
  if (gUploadSsl) {
    if (SSL_is_init_finished(gUploadSsl)) SSL_shutdown(gUploadSsl);
    SSL_free(gUploadSsl);
    gUploadSsl = nullptr;
  }
  if (gUploadCtx) {
    SSL_CTX_free(gUploadCtx);
    gUploadCtx = nullptr;
  }
}

void SetUploadProgress(long bytes) { gProgressDlg.SetPos(bytes > 0 ? bytes : 1); }
