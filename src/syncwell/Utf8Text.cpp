// AnsiToUtf8 and Utf8ToAnsi: two system conversions with the lengths asked first.
#include "Utf8Text.h"

#include <windows.h>

#include <string.h>

namespace {

// from -> UTF-16 -> to. An empty or unconvertible text becomes empty.
void Convert(CString& text, UINT from, UINT to) {
  if (text.IsEmpty()) return;
  int wide = MultiByteToWideChar(from, 0, text, text.GetLength(), NULL, 0);
  if (wide <= 0) {
    text.Empty();
    return;
  }
  wchar_t* w = new wchar_t[wide + 1];
  memset(w, 0, sizeof(wchar_t) * (wide + 1));
  MultiByteToWideChar(from, 0, text, text.GetLength(), w, wide);
  int bytes = WideCharToMultiByte(to, 0, w, wide, NULL, 0, NULL, NULL);
  if (bytes <= 0) {
    delete[] w;
    text.Empty();
    return;
  }
  char* out = new char[bytes + 1];
  memset(out, 0, (size_t)bytes + 1);
  WideCharToMultiByte(to, 0, w, wide, out, bytes, NULL, NULL);
  text = CString(out, bytes);
  delete[] out;
  delete[] w;
}

}  // namespace

void AnsiToUtf8(CString& text) { Convert(text, CP_ACP, CP_UTF8); }

void Utf8ToAnsi(CString& text) { Convert(text, CP_UTF8, CP_ACP); }
