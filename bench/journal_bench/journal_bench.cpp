// The journal's operations over a 10,000-record journal made from a table in a scratch folder:
// the median of 5 runs of each, printed beside the median of a plain sequential read of the same
// file in 64 KB blocks (the floor), with their ratio. Usage: journal_bench [folder].
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "BatchUpload.h"
#include "EngineCfg.h"
#include "EngineGlobals.h"
#include "NoteLog.h"
#include "Paths.h"
#include "SettleData.h"
#include "TradeLog.h"

namespace {

const int kRecords = 10000, kRuns = 5, kMarked = 5000;

// The mix of a busy batch: type, amount in fen, whether the host marked it for upload.
struct Row {
  int type;
  long long fen;
  bool cup;
};
const Row kMix[] = {{28, 12345, true}, {28, 880, true}, {32, 12345, true}, {10, 4200, false}, {3, 0, false},
                    {28, 99999, true}, {1, 500, false}, {2, 500, false}, {26, 3000, false}, {30, 3000, false}};

double NowMs() {
  static LARGE_INTEGER freq;
  if (freq.QuadPart == 0) QueryPerformanceFrequency(&freq);
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return (double)t.QuadPart * 1000.0 / (double)freq.QuadPart;
}

double Median(const std::function<void()>& op) {
  std::vector<double> ms;
  for (int i = 0; i < kRuns; ++i) {
    double start = NowMs();
    op();
    ms.push_back(NowMs() - start);
  }
  std::sort(ms.begin(), ms.end());
  return ms[kRuns / 2];
}

bool MakeFolder(const std::string& dir) {
  CreateDirectoryA(dir.c_str(), nullptr);
  CreateDirectoryA((dir + "log").c_str(), nullptr);
  std::string ini =
      "[TERMINF]\r\nPIN_COM=1\r\nHOST_IP=127.0.0.1\r\nHOST_PORT=1\r\nTERM_ID=12345678\r\n"
      "MCHT_ID=898440100000001\r\nBATCH_NO=000001\r\nSTANS=000001\r\nTIME_OUT=1\r\nMAX_RVS=3\r\nCUR_RVS=0\r\n"
      "LOG_LEVEL=ERROR\r\nLOG_FILE_NAME=bench\r\nDUMP_FILE_NAME=benchdump\r\n[END]\r\n";
  FILE* f = fopen((dir + "setbench.ini").c_str(), "wb");
  if (f == nullptr) return false;
  fwrite(ini.data(), 1, ini.size(), f);
  fclose(f);
  _putenv(("VLKIVO_PATH=" + dir).c_str());
  InitPathsFromEnv();
  return InitCfg() == INITCFG_OK;
}

bool MakeJournal() {
  FILE* f = fopen(gsTRADELOG, "wb");
  if (f == nullptr) return false;
  static DynData d;
  for (int i = 1; i <= kRecords; ++i) {
    const Row& r = kMix[i % (sizeof kMix / sizeof kMix[0])];
    memset(&d, 0, sizeof d);
    char text[16];
    snprintf(text, sizeof text, "%02d", r.type);
    memcpy(d.resF000, text, 2);
    memcpy(d.resF001, "0210", 4);
    d.lenF002 = 19;
    memcpy(d.resF002, "6222021234567890123", 19);
    snprintf(text, sizeof text, "%012lld", r.fen);
    memcpy(d.resF004, text, 12);
    snprintf(text, sizeof text, "%06d", i);
    memcpy(d.resF011, text, 6);
    memcpy(d.resF039, "00", 2);
    memcpy(d.resF041, "12345678", 8);
    if (r.cup) {
      d.lenF063 = 3;
      memcpy(d.resF063, "CUP", 3);
    }
    if (fwrite(&d, 1, sizeof d, f) != sizeof d) {
      fclose(f);
      return false;
    }
  }
  return fclose(f) == 0;
}

void PlainRead() {
  static char block[64 * 1024];
  FILE* f = fopen(gsTRADELOG, "rb");
  if (f == nullptr) return;
  while (fread(block, 1, sizeof block, f) == sizeof block) {
  }
  fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  std::string dir = argc > 1 ? argv[1] : std::string(tmp) + "journal_bench";
  if (dir.back() != '\\') dir += '\\';
  if (!MakeFolder(dir) || !MakeJournal()) {
    fprintf(stderr, "journal_bench: cannot make the journal in %s\n", dir.c_str());
    return 1;
  }
  char lastTrace[7];
  snprintf(lastTrace, sizeof lastTrace, "%06d", kRecords);
  struct Op {
    const char* name;
    std::function<void()> run;
  } ops[] = {
      {"find_last_trace", [&] { FindTradeLog(lastTrace); }},
      {"find_000000", [] { FindTradeLog("000000"); }},
      {"mark_record_5000", [] { MarkTradeVoided(kMarked); }},
      {"settle_totals", [] { GetSettleTotals(&gstFiled48); }},
      {"settle_sums", [] { GetSettleSums(); }},
      {"upload_walk", [] { BatchUpload(0); }},
  };
  PlainRead();  // the file's pages come in once before any figure is taken
  double floor = Median(PlainRead);
  printf("%-18s %10.2f ms  (floor)\n", "plain_read_64k", floor);
  int rc = 0;
  for (const Op& op : ops) {
    double ms = Median(op.run);
    printf("%-18s %10.2f ms  floor %.2f ms  ratio %.2f\n", op.name, ms, floor, floor > 0 ? ms / floor : 0.0);
  }
  if (FindTradeLog(lastTrace) != TRADELOG_FOUND || giRecNo != kRecords) {
    fprintf(stderr, "journal_bench: the last trace was not found\n");
    rc = 1;
  }
  DeleteFileA(gsTRADELOG);
  return rc;
}
