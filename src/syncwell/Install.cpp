// The update thread and the installation of an unpacked package into the base folder: forced
// settlement first, then a copy file by file that never replaces the terminal's own data (see
// ways.h). Log module tags "CWelo" and "WeloWays" (the file operations).
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "NoteLog.h"
#include "WeloState.h"
#include "ways.h"

namespace {

// Installs an unpacked package from the down folder into the base folder, on a thread that looks
// for one every five minutes. Each turn runs under a busy mark and is put off while the front end
// runs. An installation bars trades, checks for a loaded dispatcher, forces the settlement, copies
// the files, lifts the bar, records the new version and removes the package. The version is
// written only after a complete copy, so a failed one leaves the package in place for another
// turn.
const char kWelo[] = "CWelo";
const char kWays[] = "WeloWays";
const unsigned long kTurnMs = 300000;

// The terminal's own data in the base folder, which a package never replaces (setting changes
// travel in tunewise.ini).
const char* const kOwnData[] = {"tradelog",     "tmplog",       "key.ini",       "oper.ini",
                                "setbench.ini", "welocfg.ini",  "loginflg.dat",  "settleflg.dat",
                                "tradelist.dat", "record",      "settle",        "log"};

bool IsOwnData(const char* name) {
  for (const char* d : kOwnData)
    if (lstrcmpiA(d, name) == 0) return true;
  return false;
}

// One file copied beside its target and then moved over it, so the target is whole or old.
bool CopyOne(const std::string& from, const std::string& to) {
  // The copy lies in the target's own folder and so on the same volume, where the move is a
  // rename; a copy that breaks off harms only the .kvnew file.
  std::string fresh = to + ".kvnew";
  if (!CopyFileA(from.c_str(), fresh.c_str(), FALSE)) {
    LOG_ERROR(kWays, "CopyDirFile: %s not copied, error %lu", from.c_str(), (unsigned long)GetLastError());
    return false;
  }
  if (!MoveFileExA(fresh.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    LOG_ERROR(kWays, "CopyDirFile: %s not replaced, error %lu", to.c_str(), (unsigned long)GetLastError());
    DeleteFileA(fresh.c_str());
    return false;
  }
  return true;
}

// Copies the tree below source (with its final backslash) into target; the files not copied.
int CopyTree(const std::string& source, const std::string& target, bool top) {
  int failed = 0;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((source + "*.*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  do {
    const char* name = fd.cFileName;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
    // Only names directly in the package's root are held back: key.ini in a subfolder is copied,
    // while a root folder named log is skipped with all it holds. Skipped entries do not count as
    // failures, or the copy could never succeed.
    if (top && IsOwnData(name)) {
      LOG_WARN(kWays, "CopyDirFile: [%s] is the terminal's own data: not replaced", name);
      continue;
    }
    std::string from = source + name;
    std::string to = target + name;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!WeloIsFolder(to.c_str()) && !CreateDirectoryA(to.c_str(), NULL)) {
        LOG_ERROR(kWays, "CopyDirFile: folder %s not made, error %lu", to.c_str(), (unsigned long)GetLastError());
        // A folder that cannot be made counts as one failure, however many files it holds.
        ++failed;
        continue;
      }
      failed += CopyTree(from + "\\", to + "\\", false);
    } else if (!CopyOne(from, to)) {
      ++failed;
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return failed;
}

void ResetImmediate() {
  int r = WeloWrite(WELO_WELOCFG, "IMMEDIATE_FLG", "0");
  if (r != 0) LOG_ERROR(kWelo, "SetCfgItem IMMEDIATE_FLG error: iRet = [%d]", r);
}

}  // namespace

// source needs its final backslash, because CopyTree joins names straight onto it; target gets one
// here if it lacks it. The result is the failure count of the last try, with 0 for success.
int CopyDirFile(const char* source, const char* target) {
  LOG_INFO(kWays, "CopyDirFile begin");
  std::string to = target;
  if (!to.empty() && to.back() != '\\') to += '\\';
  int failed = 0;
  for (int i = 0; i < 3; ++i) {
    // Each try copies the whole tree again, including files already replaced. Counts of 4, 1 and 0
    // in three tries end in success.
    failed = CopyTree(source, to, true);
    if (failed == 0) {
      LOG_INFO(kWays, "CopyDirFile end, success.");
      return 0;
    }
    LOG_ERROR(kWays, "times i:[%d], iRet:[%d], errno:[%lu]", i, failed, (unsigned long)GetLastError());
    if (!WeloSleep(5000)) break;
  }
  return failed;
}

// Returns 1 for success, unlike CopyDirFile. It empties the folder from the bottom up, because
// RemoveDirectoryA takes only empty ones. Failures on single items need no check: whatever remains
// makes the removal of its parent fail, up to the outermost call.
int DeleteDirectory(const char* path) {
  std::string dir = path;
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*.*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (strcmp(fd.cFileName, ".") == 0 || strcmp(fd.cFileName, "..") == 0) continue;
      std::string item = dir + "\\" + fd.cFileName;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteDirectory(item.c_str());
      } else {
        // DeleteFileA refuses a read-only file, so the attribute has to go first.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(item.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(item.c_str());
      }
    } while (FindNextFileA(h, &fd));
    // An open search handle would keep the folder from being removed below.
    FindClose(h);
  }
  SetFileAttributesA(dir.c_str(), FILE_ATTRIBUTE_DIRECTORY);
  if (RemoveDirectoryA(dir.c_str())) return 1;
  LOG_ERROR(kWays, "DeleteDirectory error, GetLastError()=[%lu]", (unsigned long)GetLastError());
  return 0;
}

// The target comes first here, the reverse of MoveFileExA. MOVEFILE_COPY_ALLOWED lets a file move
// to another volume.
int ShellMoveFile(const char* target, const char* source) {
  if (MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) return 1;
  LOG_ERROR(kWays, "ShellMoveFile: %s to %s failed, error %lu", source, target, (unsigned long)GetLastError());
  return 0;
}

// Returns 0 when the package is installed and out of the way, -3 when files could not be copied,
// and -1 for every other stop. Once IMMEDIATE_FLG is 1, each way out has to try to set it back to
// 0, or trades would stay barred.
int VersionFileUpdate() {
  char will[64], ver[64];
  if (WeloRead(kWelo, WELO_WELOCFG, "WILL_VERSION_NO", will, sizeof will) != 0) return -1;
  if (WeloRead(kWelo, WELO_SETBENCH, "VER", ver, sizeof ver) != 0) return -1;
  if (!DispatcherFilesPresent()) return -1;
  // Trades are barred before the check for a loaded dispatcher, so none can start in between.
  int w = WeloWrite(WELO_WELOCFG, "IMMEDIATE_FLG", "1");
  if (w != 0) {
    LOG_ERROR(kWelo, "SetCfgItem IMMEDIATE_FLG error: iRet = [%d]", w);
    return -1;
  }
  static const char kDispatcher[1][WELO_MODULE_NAME] = {"routegate.dll"};
  int r = KivoIsRun(kDispatcher, 1, gsOutTmp);
  if (r != 0) {
    LOG_ERROR(kWelo, "1:kivo is running, 2:my_exec error, -1:file open error. iRet:[%d]", r);
    ResetImmediate();
    return -1;
  }
  r = WeloForceSettle();
  if (r != 0) {
    LOG_ERROR(kWelo, "WeloForceSettle error: iRet = [%d]", r);
    ResetImmediate();
    return -1;
  }
  char down[WELO_PATH_MAX];
  WeloPath("down\\", down, sizeof down);
  WeloSleep(1000);
  int copied = CopyDirFile(down, gsWeloBase);
  // The bar is lifted before the copy's result is looked at, so a failed copy does not leave
  // trades barred.
  w = WeloWrite(WELO_WELOCFG, "IMMEDIATE_FLG", "0");
  if (w != 0) {
    LOG_ERROR(kWelo, "SetCfgItem IMMEDIATE_FLG error: iRet = [%d]", w);
    return -1;
  }
  if (copied != 0) {
    LOG_ERROR(kWelo, "CopyDirFile: file replace error! iRet1:[%d]", copied);
    return -3;
  }
  LOG_INFO(kWelo, "CopyDirFile: file replace success! iRet1:[%d]", copied);
  w = WeloWrite(WELO_SETBENCH, "VER", will);
  if (w != 0) {
    LOG_ERROR(kWelo, "SetCfgItem error: iRet = [%d]", w);
    return -1;
  }
  LOG_INFO(kWelo, "SetCfgItem VER success, Ver=[%s]", will);
  if (DeleteDirectory(down)) {
    LOG_INFO(kWelo, "DeleteDirectory success!");
    return 0;
  }
  LOG_ERROR(kWelo, "DeleteDirectory error!");
  // An installed set that stays as down\ would be installed again at every start.
  char done[WELO_PATH_MAX], downName[WELO_PATH_MAX];
  WeloPath("down.done", done, sizeof done);
  WeloPath("down", downName, sizeof downName);
  // Without MOVEFILE_REPLACE_EXISTING, and for folders in general, the rename fails if the target
  // exists, so a down.done left from an earlier update has to go first.
  if (WeloExists(done)) DeleteDirectory(done);
  if (MoveFileExA(downName, done, MOVEFILE_WRITE_THROUGH)) {
    LOG_WARN(kWelo, "the installed down\\ is kept as down.done");
    return 0;
  }
  LOG_ERROR(kWelo, "down\\ cannot be renamed to down.done, error %lu", (unsigned long)GetLastError());
  return -1;
}

unsigned __cdecl UpdateKivoEXE(void* param) {
  // The thread's start argument carries a number, not a pointer; the loop and its sleeps use it to
  // learn when this thread should end.
  unsigned gen = (unsigned)(UINT_PTR)param;
  char down[WELO_PATH_MAX];
  WeloPath("down", down, sizeof down);
  while (!WeloEndingFor(gen)) {
    if (!WeloTakeBusy()) {
      LOG_INFO(kWelo, "UpdateKivoEXE end.");
      return 0;
    }
    LOG_INFO(kWelo, "UpdateKivoEXE begin.");
    if (WeloIsFolder(down)) {
      if (FrontEndRuns()) {
        LOG_INFO(kWelo, "UpdateKivoEXE: the front end runs, the update waits for the next turn");
        // The mark is given back before the long sleep, so it is held only during a turn's work
        // and not for the five minutes between turns.
        WeloSetBusy(0);
        if (!WeloSleepFor(gen, kTurnMs)) break;
        continue;
      }
      int r = VersionFileUpdate();
      // -1 also covers ordinary reasons to wait, such as a loaded dispatcher, and is logged as
      // information; only -3, an incomplete copy, reaches the error line.
      if (r == 0 || r == -1) LOG_INFO(kWelo, "VersionFileUpdate return %d, [-1:zip not exist, 0: file replace success]", r);
      else LOG_ERROR(kWelo, "VersionFileUpdate error, iRet:[%d]", r);
    }
    WeloSetBusy(0);
    if (!WeloSleepFor(gen, kTurnMs)) break;
  }
  return 0;
}
