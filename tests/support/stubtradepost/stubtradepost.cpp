// A stand-in tradepost.dll for the front end's tests. Each UpTrade call appends the path it was
// given to stubtradepost.calls beside the library, then does what stubtradepost.ini there says
// (section [UPTRADE]; no file: RESULT=0, ACCEPT=*):
//   RESULT=N    the result; a negative one leaves the record file untouched
//   ACCEPT=K,K  the keys (characters 1 to 38 of a line) the back office accepts; * for all
// For a result of 0 or more the record file is rewritten as the real upload leaves it: lines
// that do not begin with "0" are dropped, accepted lines begin with "1", the rest stay "0".
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

std::string OwnFile(const char* name) {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA((HMODULE)&__ImageBase, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) path[0] = '\0';
  char* slash = strrchr(path, '\\');
  if (slash) slash[1] = '\0';
  return std::string(path) + name;
}

void RecordCall(const char* path) {
  FILE* f = fopen(OwnFile("stubtradepost.calls").c_str(), "ab");
  if (!f) return;
  fprintf(f, "%s\n", path ? path : "(null)");
  fclose(f);
}

bool Accepted(const std::string& accept, const std::string& key) {
  if (accept == "*") return true;
  size_t start = 0;
  while (start <= accept.size()) {
    size_t comma = accept.find(',', start);
    std::string item = accept.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!item.empty() && item == key) return true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return false;
}

int Rewrite(const char* path, const std::string& accept) {
  FILE* in = fopen(path, "rb");
  if (!in) return -1;
  std::string out, line;
  int c;
  do {
    c = getc(in);
    if (c != EOF) line += (char)c;
    if ((c == '\n' || c == EOF) && !line.empty()) {
      if (line[0] == '0') {
        if (Accepted(accept, line.substr(1, 38))) line[0] = '1';
        out += line;
      }
      line.clear();
    }
  } while (c != EOF);
  fclose(in);
  std::string tmp = std::string(path) + "tmp";
  FILE* f = fopen(tmp.c_str(), "wb");
  if (!f) return -1;
  bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
  ok = fclose(f) == 0 && ok;
  if (!ok || !MoveFileExA(tmp.c_str(), path, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(tmp.c_str());
    return -1;
  }
  return 0;
}

}  // namespace

extern "C" int __stdcall UpTrade(const char* recordPath) {
  RecordCall(recordPath);
  std::string ini = OwnFile("stubtradepost.ini");
  char accept[1024];
  int result = (int)GetPrivateProfileIntA("UPTRADE", "RESULT", 0, ini.c_str());
  GetPrivateProfileStringA("UPTRADE", "ACCEPT", "*", accept, sizeof accept, ini.c_str());
  if (result < 0) return result;
  return Rewrite(recordPath, accept) == 0 ? result : -1;
}
