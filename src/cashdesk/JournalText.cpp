// Journal record texts: type names of the list and of the print, amounts, masking and fields.
#include "JournalText.h"

#include <stdio.h>
#include <string.h>

#include "CardMask.h"
#include "CfgFile.h"
#include "JournalFile.h"
#include "NoteLog.h"

TraceMaskSettings gTraceMask;

namespace {

const char kTag[] = "View";

// One row of the list's names, keyed by the number in resF000. The printed names are keyed by its
// two characters instead.
struct TypeName {
  int type;
  const char* name;
};
const TypeName kListNames[] = {{0, "签到"},    {1, "积分兑换"},     {2, "积分兑换撤销"}, {3, "查余"},
                               {10, "退货"},   {26, "积分加值"},     {28, "消费"},         {30, "积分加值撤销"},
                               {32, "消费撤销"}};

struct PrintedName {
  const char* code;
  const char* name;
};
const PrintedName kPrintedNames[] = {{"28", "消费(SALE)"},     {"32", "消费撤销(VOID)"}, {"30", "加值撤销(VOID)"},
                                     {"02", "兑换撤销(VOID)"}, {"01", "兑换(excharge)"}, {"26", "加值(recharge)"},
                                     {"10", "退货(REFUND)"},   {"03", "查询(INQ)"}};

// Any failure of GetCfgItemN counts as "0". FieldNumber stops at the first non-digit, so "4x"
// gives 4 and "-1" gives 0; the width of 9 keeps the result within an int.
int ReadMaskKey(const char* cfgPath, const char* key) {
  char value[CFG_MAX_VALUE + 3] = "";
  if (GetCfgItemN(cfgPath, "TERMINF", key, value, sizeof value) != 0) {
    LOG_ERROR(kTag, "getstarcard(): No Found %s", key);
    snprintf(value, sizeof value, "0");
  }
  LOG_DEBUG(kTag, "getstarcard(): %s=%s", key, value);
  return (int)FieldNumber(value, 9);
}

}  // namespace

void FieldText(const char* field, int width, char* out) {
  size_t n = strnlen(field, (size_t)width);
  memcpy(out, field, n);
  out[n] = '\0';
}

int JournalTradeType(const DynData& record) {
  // FieldNumber returns 0 for a field without digits, which would pass for type 0, the sign-in.
  // The first character is therefore tested beforehand.
  if (record.resF000[0] < '0' || record.resF000[0] > '9') return -1;
  return (int)FieldNumber(record.resF000, 2);
}

void GetTradeTypeName(const char* resF000, char* out, size_t cap) {
  // Same rule as JournalTradeType, but on the bare field. -1 matches no row, so such a field falls
  // through to the "其它" text with its raw characters.
  int tradeType = resF000[0] >= '0' && resF000[0] <= '9' ? (int)FieldNumber(resF000, 2) : -1;
  for (const TypeName& n : kListNames) {
    if (n.type == tradeType) {
      snprintf(out, cap, "%s", n.name);
      return;
    }
  }
  char digits[3];
  FieldText(resF000, 2, digits);
  snprintf(out, cap, "其它%s", digits);
}

// Compares both characters exactly and without a terminator, so a lone digit followed by a blank
// gets no name here although the list would find one.
const char* GetPrintedTradeTypeName(const char* resF000) {
  for (const PrintedName& n : kPrintedNames)
    if (memcmp(resF000, n.code, 2) == 0) return n.name;
  return "错误";
}

// 12345 gives "123.45" and 5 gives "0.05"; %02 keeps the leading zero of the second part.
void FormatFen(unsigned long long fen, char* out, size_t cap) {
  snprintf(out, cap, "%llu.%02llu", fen / 100, fen % 100);
}

void FormatTraceAmount(const DynData& record, int formatValid, char* out, size_t cap) {
  // Tested before formatValid, so a balance inquiry stays empty whatever the message format is.
  if (JournalTradeType(record) == 3) {
    snprintf(out, cap, "%s", "");
    return;
  }
  if (!formatValid) {
    snprintf(out, cap, "0.");
    return;
  }
  // "000000012345" splits into the number 123 and the text "45", giving "123.45". The last two
  // digits are copied as text, which keeps a leading zero.
  char cents[3];
  FieldText(record.resF004 + 10, 2, cents);
  snprintf(out, cap, "%llu.%s", FieldNumber(record.resF004, 10), cents);
}

void LoadTraceMaskSettings(const char* cfgPath, TraceMaskSettings* out) {
  out->star = ReadMaskKey(cfgPath, "STAR_CARD");
  out->left = ReadMaskKey(cfgPath, "LEFT_STAR_CARD");
  out->right = ReadMaskKey(cfgPath, "RIGHT_STAR_CARD");
}

void MaskTraceCardNo(const DynData& record, const TraceMaskSettings& mask, char* out, size_t cap) {
  // One byte more than the field, because a card number that fills resF002 has no terminator
  // there; strnlen bounds the length for the same reason.
  char masked[sizeof record.resF002 + 1] = "";
  int len = (int)strnlen(record.resF002, sizeof record.resF002);
  MaskCardWith(mask.star, mask.left, mask.right, record.resF002, len, masked);
  snprintf(out, cap, "%s", masked);
}

void TraceBatchNo(const DynData& record, char out[7]) { FieldText(record.resF060 + 2, 6, out); }
