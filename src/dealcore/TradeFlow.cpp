// Dealcore: the steps of one trade in order, each failure ending with its code and result.
#include "TradeFlow.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "CardEntry.h"
#include "CfgFile.h"
#include "DailyFlag.h"
#include "EngineCfg.h"
#include "EngineCounters.h"
#include "EngineFiles.h"
#include "EngineGlobals.h"
#include "FileUtil.h"
#include "HostExchange.h"
#include "Input.h"
#include "IsoCodec.h"
#include "NoteLog.h"
#include "Paths.h"
#include "PendingReversal.h"
#include "Receipt.h"
#include "SettleData.h"
#include "SettleFiles.h"
#include "BatchUpload.h"
#include "TradeLog.h"
#include "Wipe.h"

// Runs one trade from the caller's InData to the answer written back into it. Dealcore loads the
// settings, sends a reversal still pending in tmplog, removes the old receipt and branches to a
// reprint or to HostTrade. HostTrade takes the PIN, builds the request in gBuf, exchanges it with
// the host and passes an approved reply to the follow-up of its type. The steps share gsInData,
// gsTerm, dynData and gBuf, so their order matters. For financial types tmplog is written before
// sending and deleted after the journal record or a decline.
char gszTrackCardNo[TRACK_CARDNO_BUF];
int giOrigRecNo;

namespace {

const char kTag[] = "SALE";

enum { kTotalMin = 31, kTotalMax = 6173, kFinancialWait = 70, kOtherWait = 45 };

// Holds the request and, after Exchange, the reply in its place. ReplyHasField is therefore
// meaningful only between a successful Exchange and the next BuildRequest, which zeroes the
// buffer.
unsigned char gBuf[HOST_BUF_SIZE];

// A type listed here gets the longer wait, the tmplog before sending, the MAC check on an approval
// and FinancialFollowUp, so adding one switches on all of these.
bool IsFinancial(int t) { return t == 1 || t == 2 || t == 10 || t == 26 || t == 28 || t == 30 || t == 32; }
// A refund too: one whose reply is lost would stand at the host with no journal record and nothing to
// take it back.
bool KeepsReversal(int t) { return IsFinancial(t); }
bool ReversesOnA0(int t) { return IsFinancial(t) || t == 3 || t == 4; }

void SetCode(const char* code) {
  memset(gsInData.rspcode, 0, sizeof gsInData.rspcode);
  memcpy(gsInData.rspcode, code, strnlen(code, 2));
}

// Copies the working record back and returns result.
int Hand(InData* io, int result) {
  memcpy(io, &gsInData, sizeof *io);
  return result;
}

// A zero record with the code only.
int End(InData* io, const char* code, int result) {
  // A code held in gsInData.rspcode must be copied out before it is passed in, since this clears
  // it before SetCode reads it; HostTrade does so.
  memset(&gsInData, 0, sizeof gsInData);
  SetCode(code);
  return Hand(io, result);
}

std::string Text(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

// A card number for the log: the first 6 and last 4 digits.
std::string Masked(const char* p, size_t n) {
  std::string s = Text(p, n);
  // For 1234567890123456 i runs from 6 to 11 and gives 123456******3456. The sum i + 4 avoids an
  // unsigned subtraction that would wrap on a short text.
  for (size_t i = 6; i + 4 < s.size(); ++i) s[i] = '*';
  return s;
}

bool ReplyHasField(int field) {
  uint32_t bm[2];
  // The message type takes two bytes on the wire and the bitmap follows it.
  IsoBitmapFromWire(gBuf + ISO_MTI_OFFSET + 2, bm);
  return IsoBitTest(bm, field);
}

// One exchange of the request in gBuf (head included): the request's trace number is kept in
// trace, the trace counter moves on whatever the outcome.
int Exchange(int total, int timeout, char* trace) {
  IsoDumpFrame(" 报文的内容：", gBuf, total, ISO_HEAD_SIZE);
  // Copied before AddTraceNo, so that FinancialFollowUp compares the reply with the number that
  // was really sent.
  memcpy(trace, gsTerm.stan, 6);
  trace[6] = '\0';
  int rc = nReadWriteToSrv2(gsTerm.host_ip, gsTerm.host_port, gBuf, total, timeout, gsTerm.comm_flag);
  LOG_INFO(kTag, "nReadWriteToSrv2 ret = %d", rc);
  if (rc > 0) IsoDumpFrame(" 收到的报文", gBuf, rc, 0);
  AddTraceNo();
  return rc;
}

// The request of gsInData.tratype into gBuf after the head (filled bytes of it): the total, or
// -1 when it cannot be built within the exchange's limits.
int BuildRequest(int headFilled) {
  memset(gBuf, 0, sizeof gBuf);
  HostHead(gBuf, headFilled);
  int n = ISO8583_BuildFrameN(IsoTemplateFor(gsInData.tratype), gBuf + ISO_HEAD_SIZE,
                              (int)sizeof gBuf - ISO_HEAD_SIZE);
  // The limits apply to head and frame together, as that is the length sent.
  int total = n + ISO_HEAD_SIZE;
  if (n <= 0 || total < kTotalMin || total > kTotalMax) {
    LOG_ERROR(kTag, "request of trade type %d not built: %d", (int)gsInData.tratype, n);
    return -1;
  }
  return total;
}

// Runs before the follow-ups because they clear gsInData; BalanceFollowUp takes casher back from
// dynData afterwards.
void CopyTail() {
  memcpy(dynData.counter_trace, gsInData.counter_trace, sizeof dynData.counter_trace);
  memcpy(dynData.casher, gsInData.casher, sizeof dynData.casher);
  memcpy(dynData.platno, gsInData.platno, sizeof dynData.platno);
  memcpy(dynData.storeno, gsInData.storeno, sizeof dynData.storeno);
  memcpy(dynData.businessday, gsInData.businessday, sizeof dynData.businessday);
  memcpy(dynData.counter, gsInData.counter, sizeof dynData.counter);
}

// The reply's fields a caller reads from InData (gsInData cleared before).
void SetReturnedFields() {
  memcpy(gsInData.res_bankcode, dynData.resF044, 4);
  int n = dynData.lenF002;
  if (n < 0) n = 0;
  if (n > 19) n = 19;
  memset(gsInData.cardno, 0, sizeof gsInData.cardno);
  // The number stands left-aligned in 19 spaces: one of 16 digits is followed by three.
  memset(gsInData.cardno, ' ', 19);
  memcpy(gsInData.cardno, dynData.resF002, (size_t)n);
  memcpy(gsInData.voucher_no, dynData.resF011, 6);
  memcpy(gsInData.res_trace, dynData.resF011, 6);
  memcpy(gsInData.res_merchant, dynData.resF042, 15);
  memcpy(gsInData.res_terminal, dynData.resF041, 8);
  // resF060 holds two characters, the six of the batch, and then the three that ReplyTradeType
  // compares.
  memcpy(gsInData.res_batch, dynData.resF060 + 2, 6);
  memcpy(gsInData.res_reference, dynData.resF037, 12);
  memcpy(gsInData.res_date, dynData.resF013, 4);
  memcpy(gsInData.res_time, dynData.resF012, 6);
}

// Stops at the first non-digit, so "12 45" gives 12 and a blank field 0. Callers pass at most 9
// characters, which fit a 32-bit long.
long Digits(const char* p, size_t n) {
  long v = 0;
  for (size_t i = 0; i < n && p[i] >= '0' && p[i] <= '9'; ++i) v = v * 10 + (p[i] - '0');
  return v;
}

// The trade receipt by print_format: 0 once receipt.txt was written.
int WriteTradeReceipt() {
  if (gsTerm.print_format == 1) return WriteFixedReceipt(0);
  return PrintTemplateReceipt(0, RECEIPT_TRADE);
}

int Reprint(InData* io) {
  // A hit leaves the journal record in dynData, from which the fields for the receipt are rebuilt
  // below.
  int found = FindTradeLog(gsInData.reprint_no);
  if (found != TRADELOG_FOUND) {
    LOG_ERROR(kTag, "reprint of [%.6s]: no such journal record (%d)", gsInData.reprint_no, found);
    return End(io, "Y4", DEAL_NO_CONFIG);
  }
  memcpy(gsInData.casher, dynData.casher, sizeof dynData.casher);
  memset(gsInData.orgno, 0, sizeof gsInData.orgno);
  // resF061 is unpacked both ways in which FinancialFollowUp fills it: orgno in the first 6
  // characters for type 32, old_reference and old_date in 12 and 4 for type 10.
  memcpy(gsInData.orgno, dynData.resF061, 6);
  memset(gsInData.old_reference, 0, sizeof gsInData.old_reference);
  memcpy(gsInData.old_reference, dynData.resF061, 12);
  memset(gsInData.old_date, 0, sizeof gsInData.old_date);
  memcpy(gsInData.old_date, dynData.resF061 + 12, 4);
  memcpy(gszTrackCardNo, dynData.track_cardno, sizeof gszTrackCardNo);
  gsInData.tratype = (int32_t)Digits(dynData.resF000, 2);
  int t = gsInData.tratype;
  if (t == 28 || t == 32 || t == 30 || t == 2 || t == 26 || t == 1) ParseAccountDetails(t);
  if (t == 10) ClearAccountDetails();
  PrintTemplateReceipt(1, RECEIPT_TRADE);
  return End(io, "00", 0);
}

int ReprintSettlement(InData* io) {
  char path[KIVO_PATH_MAX];
  // FileExists returns 0 for a file that is there. With no stored settlement the result is still
  // 0, so only the code Y4 tells the caller.
  if (EngineFilePath("checkdata.prt", path, sizeof path) != 0 || FileExists(path) != 0)
    return End(io, "Y4", 0);
  LOG_INFO(kTag, "重打印结算单...%s", path);
  if (CopyEngineFile(path, gsReceiptTxt, 0) != 0) LOG_ERROR(kTag, "%s not copied to %s", path, gsReceiptTxt);
  // A failed copy or print, or a library without PrintReceipt, is only logged; the code stays 00.
  int printed = gsLibs.PrintReceipt ? gsLibs.PrintReceipt(gsReceiptTxt, gsPOSINI) : -1;
  LOG_INFO(kTag, "PrintReceipt(%s) = %d", gsReceiptTxt, printed);
  return End(io, "00", 0);
}

// The PIN block into gsTerm.pinblock by pin_flag; 0 or a Dealcore result with the code set.
int PinStep() {
  memset(gsTerm.pinblock, 0, sizeof gsTerm.pinblock);
  // On entry pin_flag selects the source of the PIN; after this step 1 means that pinblock is
  // filled and 0 that the trade goes on without a PIN. BuildRequest must therefore come later.
  if (gsInData.pin_flag != 1 && gsInData.pin_flag != 2) {
    gsInData.pin_flag = 0;
    return 0;
  }
  char pan[17];
  PinPanText(gsInData.cardno, strnlen(gsInData.cardno, sizeof gsInData.cardno), pan);
  int rc;
  if (gsInData.pin_flag == 1) {
    char amount[13];
    memcpy(amount, gsInData.amount, 12);
    // The amount field is 12 characters without a terminator, hence the copy.
    amount[12] = '\0';
    rc = gsLibs.GetPinData(gsTerm.pin_com, pan, amount, (char*)gsTerm.pinblock, gsPOSINI);
    LOG_INFO(kTag, "GetPinData nReturn = %d", rc);
  } else {
    rc = gsLibs.GetPinDataAuto(pan, gszSelfCheckPin, gsTerm.pinblock, gsPOSINI);
    // Wiped whatever the result, as the PIN has no use once the call is over.
    WipeSecret(gszSelfCheckPin, sizeof gszSelfCheckPin);
    LOG_INFO(kTag, "GetPinDataAuto nReturn = %d", rc);
  }
  if (rc == 1) {
    gsInData.pin_flag = 1;
    return 0;
  }
  // 0 is no failure: the trade continues with an empty block. Results other than 0 and 1 stop it.
  if (rc == 0) {
    gsInData.pin_flag = 0;
    memset(gsTerm.pinblock, 0, sizeof gsTerm.pinblock);
    return 0;
  }
  memset(gsTerm.pinblock, 0, sizeof gsTerm.pinblock);
  SetCode(rc == -2 ? "W1" : "Y5");
  return DEAL_PIN_FAILED;
}

int SignInFollowUp(InData* io) {
  ShowStatusText("往密码键盘写密钥...");
  int rc = -1;
  // Without field 62 the reply brought no keys, so rc stays -1 and the sign-in ends with Y5
  // although the host approved it.
  if (!ReplyHasField(62)) {
    LOG_ERROR(kTag, "sign-in approved without working keys: nothing written");
  } else {
    rc = gsLibs.WriteWkey(gsTerm.pin_com, gucPinKey, gucMacKey);
    LOG_INFO(kTag, "WriteWkey nReturn = %d", rc);
  }
  // Both key buffers are wiped on every path, before the result is looked at.
  WipeSecret(gucPinKey, sizeof gucPinKey);
  WipeSecret(gucMacKey, sizeof gucMacKey);
  if (rc != 0) return End(io, "Y5", 0);
  // Only a sign-in whose keys were written counts as the day's.
  auto_settle_login(1, 2, '!');
  return End(io, "00", 0);
}

int FinancialFollowUp(InData* io, int type, const char* trace) {
  // An approval carrying another trace or terminal cannot be taken as the answer to this request,
  // so it is reversed rather than booked.
  if (memcmp(dynData.resF011, trace, 6) != 0 || memcmp(dynData.resF041, gsTerm.TerminalNumber, 8) != 0) {
    LOG_ERROR(kTag, "reply trace [%.6s] terminal [%.8s], request trace [%s] terminal [%.8s], amounts [%.12s] [%.12s]",
              dynData.resF011, dynData.resF041, trace, gsTerm.TerminalNumber, dynData.resF004, gsInData.amount);
    Reversal("06");
    return End(io, "Z4", DEAL_STOPPED);
  }
  if (type == 2 || type == 26 || type == 1) ParseAccountDetails(type);
  // The receipt comes before the journal record so that a failure here can still be undone: tmplog
  // exists and nothing has been booked.
  if (WriteTradeReceipt() != 0) {
    LOG_ERROR(kTag, "receipt file %s not written: the trade is reversed", gsReceiptTxt);
    Reversal("96");
    return End(io, "Z5", DEAL_STOPPED);
  }
  // These request values are put into resF061 before WriteTradeLog, because Reprint later reads
  // them from the journal record there.
  if (type == 10) {
    memset(dynData.resF061, 0, sizeof dynData.resF061);
    memcpy(dynData.resF061, gsInData.old_reference, 12);
    memcpy(dynData.resF061 + 12, gsInData.old_date, 4);
  } else if (type == 32) {
    memset(dynData.resF061, 0, sizeof dynData.resF061);
    memcpy(dynData.resF061, gsInData.orgno, 6);
  }
  // The journal first: a trade approved by the host is never left with neither its record nor
  // its reversal.
  WriteTradeLog();
  if (DeleteTmpLog() != 0) LOG_ERROR(kTag, "tmplog %s not deleted after the journal record", gsTmpLog);
  // giOrigRecNo must already name the original record, since no step of HostTrade sets it. A
  // failed mark is only logged and the trade remains approved.
  if (type == 2 || type == 30 || type == 32) {
    int rc = MarkTradeVoided(giOrigRecNo);
    LOG_INFO(kTag, "girecno　BTYPE_VOID_SALE　=%d (%d)", giOrigRecNo, rc);
  }
  // Everything that needs the request has run by now; the answer is built from dynData alone.
  memset(&gsInData, 0, sizeof gsInData);
  SetCode("00");
  memcpy(gsInData.amount, dynData.resF004, 12);
  SetReturnedFields();
  return Hand(io, 0);
}

int BalanceFollowUp(InData* io, int recognised) {
  memset(&gsInData, 0, sizeof gsInData);
  gsInData.tratype = recognised;
  SetCode("00");
  memcpy(gsInData.casher, dynData.casher, sizeof dynData.casher);
  // resF054 has two leading characters and then two balances of 9 digits, at 2 and 11.
  memcpy(gsInData.balance_drug, dynData.resF054 + 2, 9);
  memcpy(gsInData.balance_nodrug, dynData.resF054 + 11, 9);
  memcpy(gsInData.account_credit, dynData.resF061 + 2, 14);
  int n46 = dynData.lenF046 < 0 ? 0 : dynData.lenF046;
  // One byte less than the field keeps a zero at its end, since the record was cleared above.
  if (n46 > (int)sizeof gsInData.Account_sum - 1) n46 = (int)sizeof gsInData.Account_sum - 1;
  memcpy(gsInData.Account_sum, dynData.resF046, (size_t)n46);
  int n47 = dynData.lenF047 < 0 ? 0 : dynData.lenF047;
  if (n47 > (int)sizeof dynData.resF047) n47 = (int)sizeof dynData.resF047;
  memcpy(gsInData.Account_list, dynData.resF047, (size_t)n47);
  SetReturnedFields();

  char value[256] = "";
  int r = GetCfgItemN(gsPOSINI, "TERMINF", "IsNeddInqueryPrint", value, sizeof value);
  LOG_INFO(kTag, "return value = %d, pos.ini = %s", r, gsPOSINI);
  // A missing setting or one starting with '0' shows the balance on the device; any other prints a
  // receipt, and only a printed balance is journaled.
  if (r != 0 || value[0] == '0') {
    // "000001000" and "000000250" give 1250, shown as it is without a decimal point.
    long fen = Digits(dynData.resF054 + 2, 9) + Digits(dynData.resF054 + 11, 9);
    char text[40];
    snprintf(text, sizeof text, "余额:%ld", fen);
    char card[21];
    snprintf(card, sizeof card, "%.*s", (int)sizeof gsInData.cardno, gsInData.cardno);
    gsLibs.ShowAmt(gsTerm.pin_com, card, text);
  } else if (WriteTradeReceipt() == 0) {
    WriteTradeLog();
  } else {
    LOG_ERROR(kTag, "balance receipt not written: not journaled");
  }
  return Hand(io, 0);
}

int SettlementFollowUp(InData* io) {
  // A '1' at index 30 makes the upload unnecessary. Upload and receipt come while tradelog is
  // still in place, because RetireTradeLog takes it away.
  if (dynData.resF048[30] != '1') {
    int up = BatchUpload(0);
    LOG_INFO(kTag, "BatchUpload return = %d", up);
  }
  int printed = PrintTemplateReceipt(0, RECEIPT_SETTLE);
  LOG_INFO(kTag, "settlement receipt: %d", printed);
  ShowStatusText("结算完成");
  int retired = RetireTradeLog();
  if (retired != 0) LOG_ERROR(kTag, "tradelog not retired: %d", retired);
  ShowStatusText("正在签退");
  // The batch number moves on even when the upload, the receipt or the retiring failed; those are
  // only logged.
  AddBatchNo();
  memset(&gsInData, 0, sizeof gsInData);
  gsInData.tratype = 4;
  SetCode("00");
  // Reads receipt.txt, so it has to follow PrintTemplateReceipt.
  ArchiveSettleReceipt();
  return Hand(io, 0);
}

// Steps from the PIN on, for a type with a template.
int HostTrade(InData* io) {
  int type = gsInData.tratype;
  // For these types an 11-character entry is no card number yet: InqCardNoTrade asks the host for
  // the cards behind it and puts one into cardno, which PinStep needs.
  if ((type == 3 || type == 28 || type == 10 || type == 32) &&
      strnlen(gsInData.cardno, sizeof gsInData.cardno) == 11) {
    int r = InqCardNoTrade();
    if (r < 0) {
      char code[3];
      memcpy(code, gsInData.rspcode, 3);
      return End(io, code, r);
    }
  }
  int r = PinStep();
  if (r != 0) {
    char code[3];
    memcpy(code, gsInData.rspcode, 3);
    return End(io, code, r);
  }
  // ISO8583_BuildFrameN gets only the template and the buffer, so the totals must stand in the
  // globals before the request is built.
  if (type == 4) {
    int t = GetSettleTotals(&gstFiled48);
    LOG_INFO(kTag, "GetSettleTotals return = %d", t);
  }
  int total = BuildRequest(ISO_HEAD_SIZE);
  if (total < 0) return End(io, "Y6", DEAL_NOT_BUILT);
  bool requestMac = IsoBitTest(IsoTemplateFor(type)->bitmap, 64);
  if (KeepsReversal(type)) {
    // Reset before WriteTmpLog, which stores gsTerm whole, the counter included.
    gsTerm.curReversalTime = 0;
    SaveReversalCount();
    // Written after the request was built, so a request that cannot be built leaves nothing to
    // reverse, and before sending, so a process ended during the exchange leaves the trade on
    // record.
    int w = WriteTmpLog();
    if (w != TMPLOG_OK) {
      LOG_ERROR(kTag, "tmplog not written: %d", w);
      return End(io, "Y7", DEAL_NO_TMPLOG);
    }
  }
  char trace[7];
  int rc = Exchange(total, IsFinancial(type) ? kFinancialWait : kOtherWait, trace);
  // For a financial type tmplog stays here, and the next trade other than a sign-in sends its
  // reversal first.
  if (rc < 0) return End(io, "Y8", rc);
  // 0 means that no reply came, so the host may have booked the trade; it is reversed at once.
  if (rc == 0) {
    Reversal("98");
    return End(io, "Z1", DEAL_STOPPED);
  }
  if (ISO8583_FreeFrameN(gBuf, rc) != ISO_PARSED) {
    Reversal("06");
    return End(io, "Z2", DEAL_STOPPED);
  }
  // Turning 00 into A0 sends the trade down the A0 branch below, which reverses it instead of
  // booking it.
  if (IsFinancial(type) && requestMac && memcmp(dynData.resF039, "00", 2) == 0 && !ReplyHasField(64)) {
    LOG_ERROR(kTag, "approved reply without the MAC its request carried: taken as a MAC mismatch");
    memcpy(dynData.resF039, "A0", 2);
  }
  int recognised = ReplyTradeType();
  // "99" stands for a reply of no known type. For a known one the two digits, such as "02", are
  // what Reprint turns back into tratype.
  char typeText[3] = "99";
  if (recognised >= 0) snprintf(typeText, sizeof typeText, "%02d", recognised);
  memcpy(dynData.resF000, typeText, 2);
  if (recognised != type) {
    LOG_ERROR(kTag, "reply message type [%.4s] processing code [%.6s] resF000 [%.2s], trade type %d",
              dynData.resF001, dynData.resF003, dynData.resF000, type);
    Reversal("06");
    return End(io, "Z3", DEAL_STOPPED);
  }
  // Kept with the record so that Reprint can restore gszTrackCardNo from it.
  memcpy(dynData.track_cardno, gszTrackCardNo, sizeof dynData.track_cardno);

  if (memcmp(dynData.resF039, "00", 2) == 0) {
    CopyTail();
    if (type == 0) return SignInFollowUp(io);
    if (IsFinancial(type)) return FinancialFollowUp(io, type, trace);
    if (type == 3) return BalanceFollowUp(io, recognised);
    if (type == 4) return SettlementFollowUp(io);
    // Reached by type 5, which ReplyTradeType recognises but which has no follow-up.
    return End(io, "X1", DEAL_OLD_REVERSAL);
  }
  if (memcmp(dynData.resF039, "A0", 2) == 0) {
    if (ReversesOnA0(type)) Reversal("A0");
    return End(io, "A0", DEAL_STOPPED);
  }
  if (memcmp(dynData.resF039, "ZA", 2) == 0) {
    auto_settle_login(2, 3, '!');
    return End(io, "ZA", DEAL_STOPPED);
  }
  LOG_ERROR(kTag, "error dynData.resF039=(%.2s)", dynData.resF039);
  // The host refused, so nothing is left to reverse; a tmplog remaining here would make the next
  // trade send a reversal.
  DeleteTmpLog();
  char code[3] = {dynData.resF039[0], dynData.resF039[1], 0};
  return End(io, code, DEAL_DECLINED);
}

}  // namespace

// Right-aligns up to 12 digits, without the last one, in 16 characters filled with '0':
// 1234567890123456 gives 0000456789012345. A null or a length below 2 gives all zeros. out needs
// 17 bytes.
void PinPanText(const char* cardno, size_t cardLen, char* out) {
  memcpy(out, "0000000000000000", 16);
  out[16] = '\0';
  if (cardno == nullptr || cardLen < 2) return;
  size_t end = cardLen - 1;  // the digit before the last
  size_t n = end < 12 ? end : 12;
  memcpy(out + 16 - n, cardno + end - n, n);
}

// The first match wins: "0210" with "200808" gives 2, "0810" with "001" gives 0. -1 equals no
// trade type, so HostTrade treats such a reply as a mismatch.
int ReplyTradeType(void) {
  const char* mti = dynData.resF001;
  const char* proc = dynData.resF003;
  const char* net = dynData.resF060 + 8;
  bool m0210 = memcmp(mti, "0210", 4) == 0;
  if (m0210 && memcmp(proc, "00", 2) == 0) return 28;
  if (m0210 && memcmp(proc, "200808", 6) == 0) return 2;
  if (m0210 && memcmp(proc, "180008", 6) == 0) return 30;
  if (m0210 && memcmp(proc, "200000", 6) == 0) return 32;
  if (memcmp(mti, "0810", 4) == 0 && (memcmp(net, "001", 3) == 0 || memcmp(net, "004", 3) == 0)) return 0;
  if (m0210 && memcmp(proc, "31", 2) == 0) return 3;
  if (memcmp(mti, "0510", 4) == 0 && memcmp(net, "201", 3) == 0) return 4;
  if (memcmp(mti, "0830", 4) == 0 && memcmp(net, "002", 3) == 0) return 5;
  if (memcmp(mti, "0230", 4) == 0) return 10;
  if (m0210 && memcmp(proc, "280008", 6) == 0) return 26;
  if (m0210 && memcmp(proc, "000808", 6) == 0) return 1;
  return -1;
}

int InqCardNoTrade(void) {
  int saved = gsInData.tratype;
  // The inquiry borrows tratype because BuildRequest picks the template by it. Success puts the
  // old value back; after a failure HostTrade clears the whole record anyway and keeps only the
  // code set here.
  gsInData.tratype = 35;
  int total = BuildRequest(ISO_HEAD_SHORT);
  if (total < 0) {
    SetCode("Y6");
    return DEAL_NOT_BUILT;
  }
  char trace[7];
  int rc = Exchange(total, 30, trace);
  if (rc < 0) {
    SetCode("Y8");
    return rc;
  }
  if (rc == 0) {
    Reversal("98");
    SetCode("Z1");
    return DEAL_STOPPED;
  }
  if (ISO8583_FreeFrameN(gBuf, rc) != ISO_PARSED) {
    Reversal("06");
    SetCode("Z2");
    return DEAL_STOPPED;
  }
  if (memcmp(dynData.resF039, "00", 2) != 0) {
    char code[3] = {dynData.resF039[0], dynData.resF039[1], 0};
    LOG_ERROR(kTag, "card-number inquiry declined: %s", code);
    SetCode(code);
    return DEAL_STOPPED;
  }
  int n = dynData.lenF047 < 0 ? 0 : dynData.lenF047;
  // The length comes from the reply, so it is held within the buffer before the text is built.
  if (n > (int)sizeof dynData.resF047) n = (int)sizeof dynData.resF047;
  std::vector<std::string> cards = SplitCardList(std::string(dynData.resF047, (size_t)n));
  LOG_INFO(kTag, "card-number inquiry: %u card numbers", (unsigned)cards.size());
  std::string chosen;
  if (cards.empty()) {
    SetCode("14");
    return DEAL_STOPPED;
  }
  if (cards.size() == 1) {
    chosen = cards[0];
  } else {
    if (ChooseCardNumber(cards) != IDOK) {
      SetCode("W4");
      return DEAL_STOPPED;
    }
    chosen.assign(gszChosenCard, strnlen(gszChosenCard, sizeof gszChosenCard));
  }
  // A number from the host or the choice dialog is accepted only when it is all digits and fits.
  // One that fills cardno exactly leaves no terminator, so readers must bound it with strnlen.
  bool digits = !chosen.empty() && chosen.size() <= sizeof gsInData.cardno;
  for (char c : chosen) digits = digits && c >= '0' && c <= '9';
  if (!digits) {
    LOG_ERROR(kTag, "card-number inquiry: the number [%s] is no card number", Masked(chosen.c_str(), chosen.size()).c_str());
    SetCode("14");
    return DEAL_STOPPED;
  }
  // Cleared first, so that no digits of the 11-character entry remain behind a shorter number.
  memset(gsInData.cardno, 0, sizeof gsInData.cardno);
  memcpy(gsInData.cardno, chosen.data(), chosen.size());
  LOG_INFO(kTag, "card-number inquiry: card [%s]", Masked(chosen.c_str(), chosen.size()).c_str());
  gsInData.tratype = saved;
  return 0;
}

void ResetTradeFlowGlobals(void) {
  memset(gszTrackCardNo, 0, sizeof gszTrackCardNo);
  giOrigRecNo = 0;
  ClearAccountDetails();
}

int Dealcore(void* ignored, InData* io) {
  (void)ignored;
  if (io == nullptr) return DEAL_NO_CONFIG;
  int r = InitCfg();
  if (r != INITCFG_OK) {
    LOG_ERROR(kTag, "初始化参数(initcfg)调用失败");
    LOG_ERROR(kTag, "InitCfg return = %d", r);
    return End(io, "Y3", DEAL_NO_CONFIG);
  }
  memcpy(&gsInData, io, sizeof gsInData);
  int type = gsInData.tratype;
  // A sign-in passes with a reversal pending. Other types, reprints included, must get it sent
  // first; on a negative result tmplog is not deleted here and the new trade is refused.
  if (type != 0 && FileExists(gsTmpLog) == 0) {
    int rv = Reversal("06");
    if (rv < 0) {
      LOG_ERROR(kTag, "pending reversal not sent: %d", rv);
      return End(io, "Y8", DEAL_OLD_REVERSAL);
    }
    DeleteTmpLog();
    // The reversal loaded the stored trade's parameters; the new trade takes the current ones.
    r = InitCfg();
    if (r != INITCFG_OK) {
      LOG_ERROR(kTag, "InitCfg return = %d", r);
      return End(io, "Y3", DEAL_NO_CONFIG);
    }
    // ReadTmpLog fills gsInData with the stored trade, so the caller's request is copied in again.
    memcpy(&gsInData, io, sizeof gsInData);
  }
  // An old receipt must not pass for this trade's. remove also fails when there is no file, and
  // only a file still present is an error.
  if (remove(gsReceiptTxt) != 0 && FileExists(gsReceiptTxt) == 0)
    LOG_ERROR(kTag, "%s not deleted", gsReceiptTxt);

  // 61 and 62 work from stored files and need no template, so they branch off before the template
  // check.
  if (type == 61) return Reprint(io);
  if (type == 62) return ReprintSettlement(io);
  if (type < 0 || type > 36 || IsoTemplateFor(type) == nullptr) {
    LOG_ERROR(kTag, "tratype(%d) error(%d)", type, DEAL_NO_TEMPLATE);
    return End(io, "X1", DEAL_NO_TEMPLATE);
  }
  return HostTrade(io);
}
