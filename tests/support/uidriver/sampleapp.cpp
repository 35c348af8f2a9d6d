// Test-only dialog program for the UI driver's own tests: an edit that logs its key messages, buttons,
// a check box, a Chinese static, a hover-tracking button, a colour patch and a drop-down list. Exit
// code: the dialog result.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "sampleapp.h"

namespace {

WNDPROC gEditProc;
WNDPROC gCopyProc;
bool gTracking;
COLORREF gPatch = SAMPLE_PATCH_BEFORE;
char gKeys[1024];

void AppendKey(HWND dlg, const char* item) {
  size_t used = strlen(gKeys);
  size_t need = strlen(item) + 1;
  if (used + need >= sizeof(gKeys)) {
    gKeys[0] = 0;  // keep the log short; a test reads only the latest keys
    used = 0;
  }
  snprintf(gKeys + used, sizeof(gKeys) - used, "%s%s", used ? " " : "", item);
  SetDlgItemTextA(dlg, IDC_SAMPLE_KEYS, gKeys);
}

// Logs D<vk>, C<char>, U<vk>; a key message whose lParam flags are wrong for its kind logs as X<vk>.
// A Unicode procedure, so that a Chinese character arrives as one WM_CHAR.
LRESULT CALLBACK EditProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  char item[32] = "";
  UINT scan = (UINT)(lp >> 16) & 0xFF;
  bool countOk = (lp & 0xFFFF) == 1;
  if ((msg == WM_KEYDOWN || msg == WM_KEYUP) && wp == VK_PACKET)  // the character fills the flag bits
    snprintf(item, sizeof(item), "%c%X", msg == WM_KEYDOWN ? 'D' : 'U', (unsigned)wp);
  else if (msg == WM_KEYDOWN)
    snprintf(item, sizeof(item), "%c%X", countOk && !(lp & 0xC0000000) && scan ? 'D' : 'X', (unsigned)wp);
  else if (msg == WM_KEYUP)
    snprintf(item, sizeof(item), "%c%X", countOk && (lp & 0xC0000000) == 0xC0000000 && scan ? 'U' : 'X',
             (unsigned)wp);
  else if (msg == WM_CHAR)
    snprintf(item, sizeof(item), "C%X", (unsigned)wp);
  if (item[0]) AppendKey(GetParent(w), item);
  return CallWindowProcW(gEditProc, w, msg, wp, lp);
}

// Tracks the mouse the way a skinned hover button does: TrackMouseEvent for the leave.
LRESULT CALLBACK CopyProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_MOUSEMOVE) {
    if (!gTracking) {
      TRACKMOUSEEVENT t = {sizeof(t), TME_LEAVE, w, 1};
      gTracking = TrackMouseEvent(&t) != FALSE;
    }
    SetDlgItemTextA(GetParent(w), IDC_SAMPLE_HOVER, "悬停");
  } else if (msg == WM_MOUSELEAVE) {
    gTracking = false;
    SetDlgItemTextA(GetParent(w), IDC_SAMPLE_HOVER, "离开");
    return 0;
  }
  return CallWindowProcA(gCopyProc, w, msg, wp, lp);
}

void OnCopy(HWND dlg) {
  char text[128] = "";
  char line[160];
  GetDlgItemTextA(dlg, IDC_SAMPLE_EDIT, text, sizeof(text));
  snprintf(line, sizeof(line), "已复制:%s", text);
  SetDlgItemTextA(dlg, IDC_SAMPLE_RESULT, line);
  gPatch = SAMPLE_PATCH_AFTER;
  InvalidateRect(GetDlgItem(dlg, IDC_SAMPLE_PATCH), nullptr, TRUE);
}

INT_PTR CALLBACK DlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      const char* caption = reinterpret_cast<const char*>(lp);
      if (caption && *caption) SetWindowTextA(dlg, caption);
      gEditProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
          GetDlgItem(dlg, IDC_SAMPLE_EDIT), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
      gCopyProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
          GetDlgItem(dlg, IDC_SAMPLE_COPY), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CopyProc)));
      for (const char* item : {"甲", "乙 b", "丙\\c"})
        SendDlgItemMessageA(dlg, IDC_SAMPLE_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDC_SAMPLE_COPY && HIWORD(wp) == BN_CLICKED) {
        OnCopy(dlg);
        return TRUE;
      }
      if (LOWORD(wp) == IDC_SAMPLE_LIST && HIWORD(wp) == CBN_SELCHANGE) {
        char line[32];
        snprintf(line, sizeof(line), "选中:%d", (int)SendDlgItemMessageA(dlg, IDC_SAMPLE_LIST, CB_GETCURSEL, 0, 0));
        SetDlgItemTextA(dlg, IDC_SAMPLE_RESULT, line);
        return TRUE;
      }
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
      }
      break;
    case WM_NCMOUSEMOVE: {
      char line[32];
      snprintf(line, sizeof(line), "nc %d", (int)wp);
      SetDlgItemTextA(dlg, IDC_SAMPLE_HOVER, line);
      break;
    }
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      if (d->CtlID != IDC_SAMPLE_PATCH) break;
      HBRUSH b = CreateSolidBrush(gPatch);
      FillRect(d->hDC, &d->rcItem, b);
      DeleteObject(b);
      return TRUE;
    }
  }
  return FALSE;
}

// The caption from the command line. Not WinMain's lpCmdLine: MinGW's start-up code skips blanks with a
// signed char test and drops leading GBK bytes with them.
void CaptionFromCommandLine(char* out, size_t size) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(GetCommandLineA());
  if (*p == '"') {
    for (++p; *p && *p != '"'; ++p) {
    }
    if (*p) ++p;
  } else {
    while (*p > ' ') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  snprintf(out, size, "%s", reinterpret_cast<const char*>(p));
  size_t n = strlen(out);
  if (n >= 2 && out[0] == '"' && out[n - 1] == '"') {
    out[n - 1] = 0;
    memmove(out, out + 1, n - 1);
  }
}

}  // namespace

// Usage: uidriver_sample.exe [caption]  (the caption tells parallel instances apart)
int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
  char caption[256];
  CaptionFromCommandLine(caption, sizeof(caption));
  return (int)DialogBoxParamA(inst, MAKEINTRESOURCEA(IDD_SAMPLE), nullptr, DlgProc,
                              reinterpret_cast<LPARAM>(caption));
}
