// The agent's actions beside its report: the task-list check of loaded libraries, processes,
// the dispatcher binding, the self-check and the forced settlement, the download and unpacking
// of a package, and its installation into the base folder.
#pragma once

// ---- processes and the task list (ways.cpp) ----
enum { WELO_MODULE_NAME = 50 };
// 1 some process has a module loaded; 0 none; -1 output not readable; -2 command not started;
// -3 old output not deletable.
int KivoIsRun(const char names[][WELO_MODULE_NAME], int count, const char* outFile);
// 1 found; 0 not found or the file empty; -1 the file cannot be opened.
int findstring(const char* file, const char* text);
// Runs the command line with its standard output appended to outFile; seconds -1: no limit
// (the wait still ends when the agent does). Non-zero when the process was created.
int my_exec(const char* cmdLine, const char* outFile, int seconds);
// 1 a process of that program file name runs; 0 none; -1 no snapshot.
int IsProcessRunning(const char* exeName);
// cashdesk.exe runs and a window of class "CRudIriDlg" exists.
bool FrontEndRuns();

// ---- the dispatcher (ways.cpp) ----
// routegate.dll, dealcore.dll and tunewise.dll are all in the base folder (logged when not).
bool DispatcherFilesPresent();
// mode 0 takes SelfCheck, 1 ConstraintSettle. 0; -1 library missing; -2 export missing.
int LoadRoutegate(int mode);
int FreeRoutegate();
// 0 done (done flag set); -1 KIVO_STATE not writable; -2 module check failed, dispatcher not
// loadable, or the agent ends while it waits.
int WeloSelfCheck(char* code, char* message, int* done);
// 0 settled; -1 dispatcher not loadable or exception; else the last ConstraintSettle result.
int WeloForceSettle();

// ---- download and unpack (Download.cpp) ----
enum { DOWNLOAD_URL = 0, DOWNLOAD_NAME = 128, DOWNLOAD_VERSION = 192, DOWNLOAD_BLOCK = 256 };
// A package's local name must be [A-Za-z0-9._-]+.zip (no "..").
bool PackageNameOk(const char* name);
unsigned __cdecl DownloadThread(void* block);
unsigned EndDownloadThread(unsigned code);
int InternetGetFile(const char* url, const char* path);
// zip into downDir (with its final backslash) by way of a staging folder; 0 or -1.
int unZipFile(const char* zip, const char* downDir, const char* base);

// ---- install (Install.cpp) ----
unsigned __cdecl UpdateKivoEXE(void* generation);
// 0 installed; -1 not installed; -3 files not copied.
int VersionFileUpdate();
// 0 copied; non-zero (the count of files not copied) when all tries failed.
int CopyDirFile(const char* source, const char* target);
// 1 removed; 0 not.
int DeleteDirectory(const char* path);
// 1 moved; 0 not.
int ShellMoveFile(const char* target, const char* source);
