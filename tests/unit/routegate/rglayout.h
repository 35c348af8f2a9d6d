// The byte layouts of the four records the dispatcher reads and writes, written down field by
// field apart from the production headers, and a byte buffer to build and read them with.
#pragma once
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>

namespace rglayout {

struct Field {
  int off;
  int width;
};

// The front end's request (5,389 bytes).
const int kRequestSize = 5389;
const Field kPlatNo{0, 2}, kCashRegNo{2, 6}, kCasherNo{8, 6}, kStoreNo{14, 20}, kCashTraceNo{34, 6},
    kTratype{42, 2}, kReqAmount{44, 12}, kBusinessDay{68, 8}, kOriginDate{76, 8}, kOriginTraceNo{96, 6},
    kReqSum{390, 999}, kReqList{1389, 4000};

// The answer (5,655 bytes).
const int kResponseSize = 5655;
const Field kResponseCode{0, 2}, kResponseMsg{2, 40}, kRspAmount{42, 12}, kMerchantID{66, 15}, kTerminalID{81, 8},
    kCardNo{89, 34}, kTransDate{123, 8}, kTransTime{131, 6}, kCardTraceNo{137, 6}, kExpr{353, 4},
    kReferenceNo{357, 12}, kBathNo{369, 6}, kBalanceDrug{618, 9}, kBalanceNodrug{630, 9}, kAccountCredit{642, 14},
    kRspSum{656, 999}, kRspList{1655, 4000};

// The engine's input (5,440 bytes).
const int kInDataSize = 5440;
const Field kInTratype{0, 4}, kInAmount{163, 13}, kInPlatno{176, 3}, kInStoreno{179, 21}, kInBusinessday{200, 9},
    kInCasher{209, 16}, kInCounter{225, 16}, kInCounterTrace{241, 7}, kInSumLen{396, 4}, kInListLen{400, 4},
    kInSum{439, 1000}, kInList{1439, 4001};

// The engine's answer and journal record (9,092 bytes).
const int kDynSize = 9092;
const Field kDLen002{12, 4}, kD002{16, 20}, kD004{42, 12}, kD011{54, 6}, kD012{60, 6}, kD013{66, 4}, kD014{70, 4},
    kD037{264, 12}, kD039{282, 2}, kD041{284, 8}, kD042{292, 16}, kDLen046{340, 4}, kD046{344, 1000},
    kDLen047{1344, 4}, kD047{1348, 4000}, kD054{5449, 23}, kD056{5476, 1000}, kD060{6480, 12}, kD061{6496, 32},
    kDCounterTrace{8552, 6}, kDBusinessday{8596, 8};

// A record as bytes: zero, then fields put at their offsets.
class Bytes {
 public:
  explicit Bytes(int size, char fill = '\0') : b_((size_t)size, fill) {}
  explicit Bytes(const std::string& raw) : b_(raw) {}
  Bytes& Put(Field f, const std::string& text) {
    EXPECT_LE((int)text.size(), f.width) << "a fixture overflows its field at " << f.off;
    if ((int)text.size() <= f.width) b_.replace((size_t)f.off, text.size(), text);
    return *this;
  }
  Bytes& PutInt(Field f, int32_t v) {
    memcpy(&b_[(size_t)f.off], &v, 4);
    return *this;
  }
  // The field's bytes, whole.
  std::string Get(Field f) const { return b_.substr((size_t)f.off, (size_t)f.width); }
  int32_t GetInt(Field f) const {
    int32_t v;
    memcpy(&v, &b_[(size_t)f.off], 4);
    return v;
  }
  // The field up to its first zero byte.
  std::string Text(Field f) const {
    std::string s = Get(f);
    return s.substr(0, s.find('\0'));
  }
  const std::string& Raw() const { return b_; }
  std::string& Raw() { return b_; }
  void* Data() { return &b_[0]; }

 private:
  std::string b_;
};

// A width's worth of one character.
inline std::string Fill(char c, int n) { return std::string((size_t)n, c); }

}  // namespace rglayout
