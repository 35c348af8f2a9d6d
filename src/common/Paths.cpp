// The path table of one module and the programs it starts and waits for.
#include "Paths.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "KivoPlatform.h"

char gsBasePath[KIVO_PATH_MAX];
char gsPinpadHzPath[KIVO_PATH_MAX];
char gsKeyTmpPath[KIVO_PATH_MAX];
char gsPOSINI[KIVO_PATH_MAX];
char gsRequestPath[KIVO_PATH_MAX];
char gsResponsePath[KIVO_PATH_MAX];
char gsRspCodeIni[KIVO_PATH_MAX];
char gsTRADELOG[KIVO_PATH_MAX];
char gsReceiptTxt[KIVO_PATH_MAX];
char gsTmpLog[KIVO_PATH_MAX];
char gsBankListIni[KIVO_PATH_MAX];
char gsHzk16Path[KIVO_PATH_MAX];
char gsResponsePath2[KIVO_PATH_MAX];
char gsReceiptFmt[KIVO_PATH_MAX];
char gsReceiptSettleFmt[KIVO_PATH_MAX];
char gsLoginFlg[KIVO_PATH_MAX];
char gsSettleFlg[KIVO_PATH_MAX];
char gsAdvertTxt[KIVO_PATH_MAX];
char gsSleepExe[KIVO_PATH_MAX];
char gsPinpadDllPath[KIVO_PATH_MAX];
char gsPrintDllPath[KIVO_PATH_MAX];
char gsCardfrontDll[KIVO_PATH_MAX];
char gsLumenmarkDll[KIVO_PATH_MAX];
char gsDealcoreDllPath[KIVO_PATH_MAX];
char gsRoutegateDllPath[KIVO_PATH_MAX];
char gsTunewiseDllPath[KIVO_PATH_MAX];

namespace {

struct Slot {
  char* path;
  const char* name;  // null: the base folder itself
};

// In the order InitPaths fills them; the last one is missing from the older variant.
const Slot kSlots[] = {
    {gsBasePath, nullptr},
    {gsPinpadHzPath, "pinpadhz.dat"},
    {gsKeyTmpPath, "key.tmp"},
    {gsPOSINI, "setbench.ini"},
    {gsRequestPath, "request.txt"},
    {gsResponsePath, "response.txt"},
    {gsRspCodeIni, "rspcode.ini"},
    {gsTRADELOG, "tradelog"},
    {gsReceiptTxt, "receipt.txt"},
    {gsTmpLog, "tmplog"},
    {gsBankListIni, "banklist.ini"},
    {gsHzk16Path, "hzk16"},
    {gsResponsePath2, "response.txt"},
    {gsReceiptFmt, "receipt.fmt"},
    {gsReceiptSettleFmt, "receipt_settle.fmt"},
    {gsLoginFlg, "loginflg.dat"},
    {gsSettleFlg, "settleflg.dat"},
    {gsAdvertTxt, "Adversitment.txt"},
    {gsSleepExe, "Sleep.exe"},
    {gsPinpadDllPath, "keyshield.dll"},
    {gsPrintDllPath, "tallyroll.dll"},
    {gsCardfrontDll, "Cardfront.dll"},
    {gsLumenmarkDll, "Lumenmark.dll"},
    {gsDealcoreDllPath, "dealcore.dll"},
    {gsRoutegateDllPath, "routegate.dll"},
    {gsTunewiseDllPath, "tunewise.dll"},
};
const int kSlotCount = sizeof kSlots / sizeof kSlots[0];

// base is the first baseLen characters of its text. A path that would not fit stays empty: a
// cut path, or a bare file name, would name another file.
void FillSlots(const char* base, size_t baseLen, int count) {
  if (baseLen > KIVO_PATH_MAX) baseLen = KIVO_PATH_MAX;
  for (int i = 0; i < count; ++i) {
    char* p = kSlots[i].path;
    memset(p, 0, KIVO_PATH_MAX);
    int n = snprintf(p, KIVO_PATH_MAX, "%.*s%s", (int)baseLen, base, kSlots[i].name ? kSlots[i].name : "");
    if (n < 0 || n >= KIVO_PATH_MAX) memset(p, 0, KIVO_PATH_MAX);
  }
}

int FillFromModule(int count) {
  char base[KIVO_PATH_MAX] = {0};
  if (PlatModuleDir(base, sizeof base) != 0) base[0] = '\0';
  FillSlots(base, strlen(base), count);
  return 0;
}

}  // namespace

int InitPaths(void) { return FillFromModule(kSlotCount); }

int InitPathsOld(void) { return FillFromModule(kSlotCount - 1); }

int InitPathsFromEnv(void) {
  const char* env = getenv("VLKIVO_PATH");
  const char* base = env ? env : "c:\\velmora\\card\\";
  FillSlots(base, env ? strcspn(env, ";") : strlen(base), kSlotCount - 1);
  return 0;
}
