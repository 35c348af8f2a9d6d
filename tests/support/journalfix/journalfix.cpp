// Journal fixture records and files.
#include "journalfix.h"

#include <stdio.h>

namespace journalfix {

DynData Trade(const char* type, unsigned long long fen, const char* voucher) {
  DynData d;
  // Bytes copies records as raw memory, so fields not set below must hold zero, not stack
  // contents.
  memset(&d, 0, sizeof d);
  Put(d.resF000, type);
  Put(d.resF001, "0210");
  d.lenF002 = 16;
  Put(d.resF002, "6222021234567890");
  Put(d.resF003, "000000");
  char amount[24];
  // 10000 fen becomes "000000010000"; the buffer has room for the 20 digits of the largest value.
  snprintf(amount, sizeof amount, "%012llu", fen);
  Put(d.resF004, amount);
  Put(d.resF011, voucher);
  Put(d.resF012, "103045");
  Put(d.resF013, "0315");
  Put(d.resF037, "123456789012");
  Put(d.resF039, "00");
  Put(d.resF041, "12345678");
  Put(d.resF042, "898440100000001");
  d.lenF044 = 16;
  Put(d.resF044, "0102    48020000");
  d.lenF060 = 11;
  Put(d.resF060, "22000007000");
  Put(d.counter_trace, "100001");
  Put(d.casher, "01");
  return d;
}

std::string Bytes(const std::vector<DynData>& records) {
  std::string bytes;
  // No separator or header goes between records: record k, counted from 0, starts at k *
  // sizeof(DynData).
  for (const DynData& r : records) bytes.append((const char*)&r, sizeof r);
  return bytes;
}

bool Write(const std::string& path, const std::vector<DynData>& records) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::string bytes = Bytes(records);
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write, and a failed final
  // flush also returns false.
  return fclose(f) == 0 && ok;
}

std::vector<DynData> Many(const DynData& like, int n) {
  std::vector<DynData> out((size_t)(n > 0 ? n : 0), like);
  for (int i = 0; i < n; ++i) {
    char voucher[16];
    // The remainder keeps the number at six digits: index 0 gives "000001", index 999999 wraps to
    // "000000".
    snprintf(voucher, sizeof voucher, "%06d", (i + 1) % 1000000);
    Put(out[(size_t)i].resF011, voucher);
  }
  return out;
}

}  // namespace journalfix
