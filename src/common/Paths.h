// The path table: the full path of every file of the program directory, built from the folder
// of the module that runs InitPaths (a DLL's own folder inside a DLL). One table per module.
#pragma once

enum { KIVO_PATH_MAX = 260 };

extern char gsBasePath[KIVO_PATH_MAX];          // 1  the base folder, with its final backslash
extern char gsPinpadHzPath[KIVO_PATH_MAX];      // 2  pinpadhz.dat
extern char gsKeyTmpPath[KIVO_PATH_MAX];        // 3  key.tmp
extern char gsPOSINI[KIVO_PATH_MAX];            // 4  setbench.ini, the main settings file
extern char gsRequestPath[KIVO_PATH_MAX];       // 5  request.txt
extern char gsResponsePath[KIVO_PATH_MAX];      // 6  response.txt
extern char gsRspCodeIni[KIVO_PATH_MAX];        // 7  rspcode.ini
extern char gsTRADELOG[KIVO_PATH_MAX];          // 8  tradelog
extern char gsReceiptTxt[KIVO_PATH_MAX];        // 9  receipt.txt
extern char gsTmpLog[KIVO_PATH_MAX];            // 10 tmplog
extern char gsBankListIni[KIVO_PATH_MAX];       // 11 banklist.ini
extern char gsHzk16Path[KIVO_PATH_MAX];         // 12 hzk16
extern char gsResponsePath2[KIVO_PATH_MAX];     // 13 response.txt (second slot of the same name)
extern char gsReceiptFmt[KIVO_PATH_MAX];        // 14 receipt.fmt
extern char gsReceiptSettleFmt[KIVO_PATH_MAX];  // 15 receipt_settle.fmt
extern char gsLoginFlg[KIVO_PATH_MAX];          // 16 loginflg.dat
extern char gsSettleFlg[KIVO_PATH_MAX];         // 17 settleflg.dat
extern char gsAdvertTxt[KIVO_PATH_MAX];         // 18 Adversitment.txt
extern char gsSleepExe[KIVO_PATH_MAX];          // 19 Sleep.exe
extern char gsPinpadDllPath[KIVO_PATH_MAX];     // 20 keyshield.dll
extern char gsPrintDllPath[KIVO_PATH_MAX];      // 21 tallyroll.dll
extern char gsCardfrontDll[KIVO_PATH_MAX];      // 22 Cardfront.dll
extern char gsLumenmarkDll[KIVO_PATH_MAX];      // 23 Lumenmark.dll
extern char gsDealcoreDllPath[KIVO_PATH_MAX];   // 24 dealcore.dll
extern char gsRoutegateDllPath[KIVO_PATH_MAX];  // 25 routegate.dll
extern char gsTunewiseDllPath[KIVO_PATH_MAX];   // 26 tunewise.dll

// Fills all 26 slots from the folder of the module that contains this code. Always 0.
// A slot whose path would not fit 259 characters is left empty.
int InitPaths(void);
// The older variant (the configuration tool's): slots 1 to 25, slot 26 left as it was.
int InitPathsOld(void);
// Slots 1 to 25 from the environment variable VLKIVO_PATH (up to its first ';', taken as is),
// else "c:\velmora\card\". Always 0. Nothing calls it.
int InitPathsFromEnv(void);

// Starts the program (full path, empty command line) and waits for it to end. 0 when it ran;
// -1 when it could not be started, which is logged: the calling process always goes on.
int RunAndWait(const char* programPath);
