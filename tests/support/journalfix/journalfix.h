// Journal fixtures: tradelog records made through the named DynData fields of the shared record
// header, and the journal file written from them, for the tests of the journal's readers.
//
//   DynData sale = journalfix::Trade("28", 10000, "000001");      // a sale of 100.00
//   journalfix::Put(sale.resF002, "6222021234567890");             // bounded by the field
//   sale.lenF002 = 16;
//   sale.void_flag = 1;
//   journalfix::Write(dir + "tradelog", {sale, journalfix::Trade("32", 10000, "000002")});
#pragma once
#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

#include "EngineRecords.h"

namespace journalfix {

// Copies text into a fixed field, at most its width, the rest zero (a text as wide as the
// field leaves no terminator, as the engine stores it).
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  memset(field, 0, N);
  memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

// A journal record of an approved trade: type (two digits, resF000), amount in fen (resF004,
// 12 digits) and voucher number (resF011), with the card 6222021234567890 (lenF002 16), time
// 103045, date 0315, reference 123456789012, terminal 12345678, merchant 898440100000001,
// issuer data "0102    48020000", batch 000007 in resF060, cash-register trace 100001 and
// operator 01. Every other field is zero.
DynData Trade(const char* type, unsigned long long fen, const char* voucher);

// The bytes of a journal holding the records in order.
std::string Bytes(const std::vector<DynData>& records);
// Writes the journal (a Windows path); false when it cannot be written.
bool Write(const std::string& path, const std::vector<DynData>& records);
// n copies of one record with voucher numbers 000001, 000002, ...
std::vector<DynData> Many(const DynData& like, int n);

}  // namespace journalfix
