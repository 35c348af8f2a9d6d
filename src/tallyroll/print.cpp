// tallyroll.dll: prints a finished receipt file nowhere, on a parallel-port printer, on an ESC/POS
// printer on a serial port or on a named Windows printer. The file's writer decides the text,
// its line breaks and its control lines; the library formats nothing itself.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "AfxMisc.h"
#include "CWinApp.h"
#include "CfgFile.h"
#include "KivoPlatform.h"
#include "NoteLog.h"
#include "Paths.h"
#include "PrintLines.h"
#include "SerialPort.h"
#include "tallyroll.h"

#define MOD "PRITEER"

// The library's application object: its name titles the library's message boxes, its tag marks
// the log line of a box that could not be shown.
class CTallyrollApp : public CWinApp {
 public:
  CTallyrollApp() : CWinApp("tallyroll") { m_pszLogTag = MOD; }
};
CTallyrollApp theApp;

extern "C" {
int __stdcall PrintReceipt(const char* receiptPath, const char* cfgPath);
int __stdcall ComPrintCmd(const char* bytes, int count, const char* cfgPath);
int __stdcall GetVerInfo(int* number, char* version, char* description);
}

namespace {

const char kVersion[] = "打印模块V3.99.0.0-alpha";
const char kDescription[] =
    "WINDOWS并口及串口打印。注意:如果打印机没接好就打印，则程序会停住，直到接好打印机.";

// The caller's configuration file is the library's (and the logger's) for the rest of the call.
void UseCfgPath(const char* cfgPath) {
  size_t n = cfgPath ? strnlen(cfgPath, sizeof gsPOSINI) : 0;
  if (n >= sizeof gsPOSINI) n = 0;  // a path that does not fit is not half-used
  memcpy(gsPOSINI, cfgPath ? cfgPath : "", n);
  gsPOSINI[n] = '\0';
}

// A TERMINF value of at most cap - 1 characters as a number; missing (or too long) gives missing.
int SettingInt(const char* cfgPath, const char* key, int missing, size_t cap = 16) {
  char value[32];
  if (cap > sizeof value) cap = sizeof value;
  if (!cfgPath || GetCfgItemN(cfgPath, "TERMINF", key, value, cap) != 0) return missing;
  return atoi(value);
}

void ReadSleepSettings(const char* cfgPath) {
  int sec = SettingInt(cfgPath, "giSleepSec", 0);
  int rows = SettingInt(cfgPath, "giSleepROWS", 0);
  LOG_DEBUG(MOD, "giSleepSec=%d giSleepROWS=%d", sec, rows);
}

// Sleep.exe of the library's folder, run and waited for; a missing one only costs the pause.
void RunSleepExe() {
  char dir[MAX_PATH + 1];
  char path[MAX_PATH + 1];
  if (PlatModuleDir(dir, sizeof dir) != 0 || snprintf(path, sizeof path, "%sSleep.exe", dir) >= (int)sizeof path) {
    LOG_WARN(MOD, "PAUSE: the library's folder is not known, pause skipped");
    return;
  }
  if (RunAndWait(path) != 0) LOG_WARN(MOD, "PAUSE: [%s] could not be run, pause skipped", path);
}

bool SendBytes(const void* data, unsigned long count) { return ComWrite(data, count) == COM_OK; }

// FS/ESC ! n around the rest of the line (from its fourth byte, with its terminating zero).
void SendModeLine(const char* line, const unsigned char command[3]) {
  static const unsigned char kInit[2] = {0x1B, 0x40};
  static const unsigned char kEnd[2] = {0x1B, 0x32};
  const unsigned char off[3] = {command[0], command[1], 0};
  size_t len = strlen(line);
  SendBytes(kInit, sizeof kInit);
  SendBytes(command, 3);
  SendBytes(line + 3, (unsigned long)(len - 2));
  SendBytes(off, sizeof off);
  SendBytes(kEnd, sizeof kEnd);
}

void LogoFailed(DWORD error) {
  LOG_ERROR(MOD, "加载图片错误dwError=[%u]", (unsigned)error);
  AfxShowMessageBox(NULL, "获取logo图片失败", NULL, MB_OK);  // titled with the library's name
}

// One band of 24 rows as ESC * 33: three bytes per column, top row in the high bit.
void SendLogoBand(HDC dc, int band, int width, int height) {
  unsigned char buf[6 + 3 * 256];
  size_t n = 0;
  buf[n++] = 0x1B;
  buf[n++] = 0x2A;
  buf[n++] = 0x21;
  buf[n++] = (unsigned char)(width % 256);
  buf[n++] = (unsigned char)(width / 256);
  for (int x = 0; x < width; ++x) {
    unsigned char col[3] = {0, 0, 0};
    for (int k = 0; k < 24; ++k) {
      int y = 24 * band + k;
      if (y < height && GetRValue(GetPixel(dc, x, y)) == 0) col[k / 8] |= (unsigned char)(1u << (7 - k % 8));
    }
    if (n + 3 > sizeof buf) {
      SendBytes(buf, (unsigned long)n);
      n = 0;
    }
    memcpy(buf + n, col, 3);
    n += 3;
  }
  if (n + 1 > sizeof buf) {
    SendBytes(buf, (unsigned long)n);
    n = 0;
  }
  buf[n++] = 0x0A;
  SendBytes(buf, (unsigned long)n);
}

// The rest of a 'P' line names a BMP below the library's folder; it goes out as a raster image.
void PrintLogo(const char* named) {
  LOG_HEX(MOD, "strImagePathName", named, (int)strlen(named));
  char dir[MAX_PATH + 1];
  char path[MAX_PATH + 1];
  if (PlatModuleDir(dir, sizeof dir) != 0) {
    LogoFailed(ERROR_PATH_NOT_FOUND);
    return;
  }
  int policy = ResolveLogoPath(dir, named, path, sizeof path);
  if (policy != LOGO_PATH_OK) {
    LOG_ERROR(MOD, "logo [%s] refused (%d): only a .bmp below [%s] is printed", named, policy, dir);
    LogoFailed(ERROR_ACCESS_DENIED);
    return;
  }
  HBITMAP bitmap = (HBITMAP)LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  if (!bitmap) {
    LogoFailed(GetLastError());
    return;
  }
  BITMAP info;
  ZeroMemory(&info, sizeof info);
  GetObjectA(bitmap, sizeof info, &info);
  int width = info.bmWidth;
  int height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  if (width > 0xFFFF) width = 0xFFFF;  // nL nH carry at most 16 bits
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = dc ? SelectObject(dc, bitmap) : nullptr;
  if (!dc || !old) {
    if (dc) DeleteDC(dc);
    DeleteObject(bitmap);
    LogoFailed(GetLastError());
    return;
  }
  static const unsigned char kSpacing0[3] = {0x1B, 0x33, 0x00};
  static const unsigned char kInit[2] = {0x1B, 0x40};
  SendBytes(kSpacing0, sizeof kSpacing0);
  for (int band = 0; band <= height / 24; ++band) SendLogoBand(dc, band, width, height);
  SendBytes(kInit, sizeof kInit);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

// 1 when the line was a logo or print-mode line (sent already), 0 for a text line.
int HandleControlLine(const char* line) {
  if (line[0] == 'P') {
    char named[PRINT_LINE_BUF];
    snprintf(named, sizeof named, "%s", line + 1);
    StripLineEnd(named);
    PrintLogo(named);
    return 1;
  }
  unsigned char command[3];
  if (FindModeCommand(line, command)) {
    SendModeLine(line, command);
    return 1;
  }
  return 0;
}

FILE* OpenLpt(const char* name) { return fopen(name, "w"); }

int PrintToLpt(const char* receiptPath, const char* cfgPath) {
  ReadSleepSettings(cfgPath);
  FILE* in = fopen(receiptPath, "r");
  if (!in) {
    LOG_ERROR(MOD, "cannot open receipt [%s]", receiptPath);
    return PRINT_NO_FILE_OR_MODE;
  }
  char port[16];
  snprintf(port, sizeof port, "LPT%d", SettingInt(cfgPath, "giPrintLPT", 1));
  FILE* out = OpenLpt(port);
  if (!out) {
    LOG_ERROR(MOD, "cannot open %s", port);
    fclose(in);
    return PRINT_LPT_NOT_OPEN;
  }
  char line[PRINT_LINE_BUF];
  while (fgets(line, sizeof line, in)) {
    if (IsPauseLine(line)) {
      fclose(out);
      RunSleepExe();
      out = OpenLpt(port);
      if (!out) {
        LOG_ERROR(MOD, "cannot open %s again after PAUSE", port);
        fclose(in);
        return PRINT_LPT_NOT_OPEN;
      }
      continue;
    }
    fputs(line, out);
  }
  fclose(in);
  fclose(out);
  return PRINT_OK;
}

int PrintToCom(const char* receiptPath, const char* cfgPath) {
  FILE* in = fopen(receiptPath, "rb");
  if (!in) {
    LOG_ERROR(MOD, "cannot open receipt [%s]", receiptPath);
    return PRINT_NO_FILE_OR_MODE;
  }
  int portNo = SettingInt(cfgPath, "giPrintCOM", 2);
  ReadSleepSettings(cfgPath);
  char port[COM_NAME_MAX];
  if (ComPortName(portNo, port, sizeof port) != 0 || ComOpenPrinter(port) != 0) {
    LOG_ERROR(MOD, "cannot open serial port %d", portNo);
    fclose(in);
    return PRINT_COM_NOT_OPEN;
  }
  char line[PRINT_LINE_BUF];
  while (fgets(line, sizeof line, in)) {
    if (IsPauseLine(line)) {
      RunSleepExe();
      continue;
    }
    size_t len = strlen(line);
    LOG_HEX(MOD, "oneword=", line, (int)len);
    if (HandleControlLine(line)) continue;
    if (ComWrite(line, (unsigned long)len + 1) != COM_OK) {
      LOG_ERROR(MOD, "serial write failed on %s", port);
      fclose(in);
      ComClose();
      return PRINT_COM_WRITE_FAILED;
    }
  }
  fclose(in);
  ComClose();
  return PRINT_OK;
}

// Rows of at most 32 bytes (no double-byte character cut), one font pitch apart, on one page.
void DrawLine(HDC dc, const char* line, int pitch, int* y) {
  int len = (int)strlen(line);
  while (len > PRINT_PIECE_MAX) {
    int n = NextPieceLength(line, len);
    TextOutA(dc, 0, *y, line, n);
    *y += pitch;
    line += n;
    len -= n;
  }
  TextOutA(dc, 0, *y, line, len);
  *y += pitch;
}

int PrintToWindowsPrinter(const char* receiptPath, const char* cfgPath) {
  FILE* in = fopen(receiptPath, "rb");
  if (!in) {
    LOG_ERROR(MOD, "cannot open receipt [%s]", receiptPath);
    return PRINT_NO_FILE_OR_MODE;
  }
  char name[100];
  if (GetCfgItemN(cfgPath, "TERMINF", "giPrintNameUSB", name, sizeof name) != 0 || !name[0])
    snprintf(name, sizeof name, "%s", "xp-58");
  HDC dc = CreateDCA("WINSPOOL", name, nullptr, nullptr);
  if (!dc) {
    LOG_ERROR(MOD, "printer [%s] cannot be opened, error %lu: nothing printed", name, (unsigned long)GetLastError());
    fclose(in);
    return PRINT_OK;
  }
  DOCINFOA doc;
  ZeroMemory(&doc, sizeof doc);
  doc.cbSize = sizeof doc;
  doc.lpszDocName = "kivo print";
  if (StartDocA(dc, &doc) <= 0) {
    LOG_ERROR(MOD, "printer [%s] refused the document, error %lu", name, (unsigned long)GetLastError());
    DeleteDC(dc);
    fclose(in);
    return PRINT_OK;
  }
  StartPage(dc);
  LOGFONTA lf;
  ZeroMemory(&lf, sizeof lf);
  lf.lfHeight = -MulDiv(88, GetDeviceCaps(dc, LOGPIXELSY), 720);  // 8.8 points
  lf.lfCharSet = DEFAULT_CHARSET;
  snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "宋体");
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm;
  ZeroMemory(&tm, sizeof tm);
  GetTextMetricsA(dc, &tm);
  int pitch = tm.tmHeight + 10;
  int y = 0;
  char line[PRINT_LINE_BUF];
  while (fgets(line, sizeof line, in)) {
    if (IsPauseLine(line)) {
      RunSleepExe();
      continue;
    }
    DrawLine(dc, line, pitch, &y);
  }
  if (oldFont) SelectObject(dc, oldFont);
  if (font) DeleteObject(font);
  EndPage(dc);
  EndDoc(dc);
  DeleteDC(dc);
  fclose(in);
  return PRINT_OK;
}

}  // namespace

int __stdcall PrintReceipt(const char* receiptPath, const char* cfgPath) {
  UseCfgPath(cfgPath);
  int mode = SettingInt(cfgPath, "giPrintMode", 0, 10);
  LOG_INFO(MOD, "PrintReceipt [%s] giPrintMode=%d", receiptPath ? receiptPath : "", mode);
  if (mode == 0) return PRINT_OK;
  if (!receiptPath) return PRINT_NO_FILE_OR_MODE;
  switch (mode) {
    case 1: return PrintToLpt(receiptPath, cfgPath);
    case 2: return PrintToCom(receiptPath, cfgPath);
    case 3: return PrintToWindowsPrinter(receiptPath, cfgPath);
    default:
      LOG_ERROR(MOD, "giPrintMode %d is not a print mode", mode);
      return PRINT_NO_FILE_OR_MODE;
  }
}

int __stdcall ComPrintCmd(const char* bytes, int count, const char* cfgPath) {
  UseCfgPath(cfgPath);
  FILE* cfg = cfgPath ? fopen(cfgPath, "rb") : nullptr;
  if (!cfg) return -1;
  fclose(cfg);
  int portNo = SettingInt(cfgPath, "giPrintCOM", 2);
  ReadSleepSettings(cfgPath);
  char port[COM_NAME_MAX];
  if (ComPortName(portNo, port, sizeof port) != 0 || ComOpenPrinter(port) != 0) return -2;
  // A negative count would be read as a huge one: it fails like a count of 0.
  int rc = (count > 0 && bytes) ? ComWrite(bytes, (unsigned long)count) : COM_FAIL;
  ComClose();
  return rc == COM_OK ? 0 : -4;
}

int __stdcall GetVerInfo(int* number, char* version, char* description) {
  if (number) *number = 3;
  if (version) memcpy(version, kVersion, sizeof kVersion);
  if (description) memcpy(description, kDescription, sizeof kDescription);
  return 0;
}
