// The journal's operations over a 10,000-record journal made from a table in a scratch folder:
// the median of 5 runs of each, printed beside the median of a plain sequential read of the same
// file in 64 KB blocks (the floor), with their ratio and its goal; then each operation on 10,000
// records against the same on 1,000 (linear: ten times). Usage: journal_bench [folder].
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

const int kRecords = 10000, kSmall = 1000, kRuns = 5;
const double kGoal = 1.5, kLinear = (double)kRecords / kSmall;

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

bool MakeJournal(int records) {
  FILE* f = fopen(gsTRADELOG, "wb");
  if (f == nullptr) return false;
  static DynData d;
  for (int i = 1; i <= records; ++i) {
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

const char* const kOpNames[] = {"find_last_trace", "find_000000", "mark_record_half",
                                "settle_totals",   "settle_sums", "upload_walk"};
const size_t kOps = sizeof kOpNames / sizeof kOpNames[0];

// The medians of every operation on a journal of the given size; false when the last trace is lost.
bool RunOps(int records, double* ms, size_t n) {
  if (!MakeJournal(records)) return false;
  char lastTrace[7];
  snprintf(lastTrace, sizeof lastTrace, "%06d", records);
  int marked = records / 2;
  const std::function<void()> ops[kOps] = {
      [&] { FindTradeLog(lastTrace); },    [] { FindTradeLog("000000"); }, [&] { MarkTradeVoided(marked); },
      [] { GetSettleTotals(&gstFiled48); }, [] { GetSettleSums(); },        [] { BatchUpload(0); },
  };
  for (size_t i = 0; i < n && i < kOps; ++i) ms[i] = Median(ops[i]);
  return FindTradeLog(lastTrace) == TRADELOG_FOUND && giRecNo == records;
}

}  // namespace

int main(int argc, char** argv) {
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  std::string dir = argc > 1 ? argv[1] : std::string(tmp) + "journal_bench";
  if (dir.back() != '\\') dir += '\\';
  double small[kOps] = {0}, large[kOps] = {0};
  if (!MakeFolder(dir) || !RunOps(kSmall, small, kOps) || !RunOps(kRecords, large, kOps)) {
    fprintf(stderr, "journal_bench: the journal in %s cannot be made or its last trace was not found\n",
            dir.c_str());
    DeleteFileA(gsTRADELOG);
    return 1;
  }
  PlainRead();  // the file's pages come in once before any figure is taken
  double floor = Median(PlainRead);
  printf("%-20s %10.2f ms  (floor, %d records)\n", "plain_read_64k", floor, kRecords);
  for (size_t i = 0; i < kOps; ++i)
    printf("%-20s %10.2f ms  floor %.2f ms  ratio %.2f  goal %.1fx\n", kOpNames[i], large[i], floor,
           floor > 0 ? large[i] / floor : 0.0, kGoal);
  for (size_t i = 0; i < kOps; ++i) {
    std::string name = std::string(kOpNames[i]) + "_10k";
    printf("%-20s %10.2f ms  floor %.2f ms (1,000 records)  ratio %.2f  goal %.0fx or under (linear)\n",
           name.c_str(), large[i], small[i], small[i] > 0 ? large[i] / small[i] : 0.0, kLinear);
  }
  DeleteFileA(gsTRADELOG);
  return 0;
}
