// A stand-in for the system's tasklist.exe, which prints nothing under Wine. It answers the
// module query the agent makes, "tasklist /m [module]": one row per process and module from
// Toolhelp, in the system's table layout, or the system's INFO line when nothing matches.
//
// Scope: by default only processes whose program file lies in the same folder as the program
// that ran the command (the first ancestor that is not cmd.exe) are listed, so that test runs
// side by side do not see each other's libraries. KIVO_TASKLIST_ALL=1 lists every process.
#include <windows.h>
#include <tlhelp32.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

struct Proc {
  DWORD pid;
  DWORD parent;
  std::string exe;
};

std::vector<Proc> Processes() {
  std::vector<Proc> out;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return out;
  PROCESSENTRY32 pe;
  pe.dwSize = sizeof pe;
  for (BOOL ok = Process32First(snap, &pe); ok; ok = Process32Next(snap, &pe))
    out.push_back({pe.th32ProcessID, pe.th32ParentProcessID, pe.szExeFile});
  CloseHandle(snap);
  return out;
}

// The modules of a process: its program file's full path first.
std::vector<MODULEENTRY32> Modules(DWORD pid) {
  std::vector<MODULEENTRY32> out;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
  if (snap == INVALID_HANDLE_VALUE) return out;
  MODULEENTRY32 me;
  me.dwSize = sizeof me;
  for (BOOL ok = Module32First(snap, &me); ok; ok = Module32Next(snap, &me)) out.push_back(me);
  CloseHandle(snap);
  return out;
}

std::string FolderOf(const char* path) {
  std::string p(path);
  size_t slash = p.find_last_of('\\');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = (char)tolower((unsigned char)c);
  return s;
}

// The folder of the program that ran us, or "" when it cannot be found.
std::string CallerFolder(const std::vector<Proc>& procs) {
  DWORD pid = GetCurrentProcessId();
  for (int hops = 0; hops < 8; ++hops) {
    DWORD parent = 0;
    for (const Proc& p : procs)
      if (p.pid == pid) parent = p.parent;
    if (!parent) return "";
    const Proc* found = nullptr;
    for (const Proc& p : procs)
      if (p.pid == parent) found = &p;
    if (!found) return "";
    if (Lower(found->exe) != "cmd.exe") {
      std::vector<MODULEENTRY32> mods = Modules(found->pid);
      return mods.empty() ? "" : Lower(FolderOf(mods[0].szExePath));
    }
    pid = parent;
  }
  return "";
}

// The module filter: a name, maybe with "*" wildcards, compared without regard to case.
bool Matches(const char* pattern, const char* name) {
  if (!*pattern) return !*name;
  if (*pattern == '*') return Matches(pattern + 1, name) || (*name && Matches(pattern, name + 1));
  return *name && tolower((unsigned char)*pattern) == tolower((unsigned char)*name) && Matches(pattern + 1, name + 1);
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // the lines carry their own CR LF
  bool modules = false;
  const char* filter = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (lstrcmpiA(argv[i], "/m") == 0 || lstrcmpiA(argv[i], "-m") == 0) {
      modules = true;
      if (i + 1 < argc && argv[i + 1][0] != '/' && argv[i + 1][0] != '-') filter = argv[++i];
    }
  }
  std::vector<Proc> procs = Processes();
  const char* all = getenv("KIVO_TASKLIST_ALL");
  std::string scope = all && strcmp(all, "1") == 0 ? "" : CallerFolder(procs);

  std::string rows;
  for (const Proc& p : procs) {
    if (p.pid == GetCurrentProcessId()) continue;
    std::vector<MODULEENTRY32> mods = Modules(p.pid);
    if (mods.empty()) continue;
    if (!scope.empty() && Lower(FolderOf(mods[0].szExePath)) != scope) continue;
    std::vector<std::string> names;
    for (const MODULEENTRY32& m : mods)
      if (!modules || !filter || Matches(filter, m.szModule)) names.push_back(m.szModule);
    if (modules && names.empty()) continue;
    char head[64];
    snprintf(head, sizeof head, "%-25.25s %8lu ", p.exe.c_str(), (unsigned long)p.pid);
    std::string line = head;
    if (modules) {
      for (size_t i = 0; i < names.size(); ++i) line += (i ? ", " : "") + names[i];
    } else {
      line += "Console                    1      1,000 K";
    }
    rows += line + "\r\n";
  }
  if (rows.empty()) {
    fputs("INFO: No tasks are running which match the specified criteria.\r\n", stdout);
    return 0;
  }
  fputs("\r\n", stdout);
  if (modules) {
    fputs("Image Name                     PID Modules\r\n", stdout);
    fputs("========================= ======== ============================================\r\n", stdout);
  } else {
    fputs("Image Name                     PID Session Name        Session#    Mem Usage\r\n", stdout);
    fputs("========================= ======== ================ =========== ============\r\n", stdout);
  }
  fputs(rows.c_str(), stdout);
  return 0;
}
