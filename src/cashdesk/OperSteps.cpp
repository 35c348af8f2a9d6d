// The operator maintenance steps over oper.ini: look-ups by GetCfgItem, adding and removing keys
// by the profile write, password changes by SetCfgItem, blocks under the installation's key.
#include "OperSteps.h"

#include <stdio.h>
#include <string.h>

#include "CfgFile.h"
#include "CfgProfile.h"
#include "NoteLog.h"
#include "OperFile.h"
#include "Secrets.h"
#include "Wipe.h"

// Carries out operator maintenance one step at a time on the operator file. RunOperStep clears the
// outcome, dispatches on the mode and lets the helpers fill gszOperResult; a text left empty tells
// the caller to go on with the next step. The password chains keep their data in gChain between
// calls, so their steps must run in order: number, old, new, again, or new, again for the
// supervisor. Passwords are checked by building a block from number and entry and comparing it
// with the expected one.
int gnOperDlgMode = 0;
char gszOperResult[OPER_RESULT_MAX] = "";

namespace {

const char kTag[] = "View";
const char kSupervisor[] = "00";

// What a password change carries from one step to the next.
struct OperChain {
  char number[5];                 // at most 4 characters
  char stored[OPER_BLOCK_BUF];    // the block oper.ini held for it (empty when missing)
  char fresh[OPER_BLOCK_BUF];     // the new password's block
};
// Static because each step is a separate call. The supervisor's chain uses only the fresh block.
OperChain gChain;

// Yields texts such as 操作员[05]已存在! and logs them unchanged, so no password may be passed in.
void Outcome(const char* prefix, const char* number, const char* suffix) {
  snprintf(gszOperResult, sizeof gszOperResult, "%s[%s]%s", prefix, number, suffix);
  LOG_INFO(kTag, "%s", gszOperResult);
}

// The stored block of number in section, or false when it has none.
bool Lookup(const char* operIni, const char* section, const char* number, char* block, size_t cap) {
  char value[CFG_MAX_VALUE + 3] = "";
  if (GetCfgItemN(operIni, section, number, value, sizeof value) != 0) return false;
  snprintf(block, cap, "%s", value);
  return true;
}

// The output buffer must hold OPER_BLOCK_BUF bytes. A failure is logged with the number and the
// code, without the password.
bool Block(const char* number, const char* password, char* out) {
  int rc = MakeOperBlock(number, password, out, OPER_BLOCK_BUF);
  if (rc != OPER_ACCEPTED) LOG_ERROR(kTag, "operator [%s]: no password block can be made (code %d)", number, rc);
  return rc == OPER_ACCEPTED;
}

// The installation's initial operator password: four decimal digits, else empty (logged).
bool InitialPassword(char* out, size_t cap) {
  int rc = ReadInstallSecret(kSecretInitialOperPassword, out, cap);
  // Length and digit count must both be 4: "12a4" has only two leading digits and "12345" is too
  // long. The text is examined only after a successful read.
  bool ok = rc == SECRET_OK && strlen(out) == 4 && strspn(out, "0123456789") == 4;
  if (!ok) {
    LOG_ERROR(kTag, "the installation's initial operator password (%s) is missing or not four digits (code %d)",
              kSecretInitialOperPassword, rc);
    WipeSecret(out, cap);
  }
  return ok;
}

void AddOper(const char* operIni, const char* number) {
  char block[OPER_BLOCK_BUF];
  // An existing operator is refused, so adding cannot reset a password already in use.
  if (Lookup(operIni, kOperSection, number, block, sizeof block)) {
    Outcome("操作员", number, "已存在!");
    return;
  }
  char password[SECRET_BUF] = "";
  // The conditions run in order and stop at the first failure, so the file is written only with a
  // valid initial password and a finished block.
  if (!InitialPassword(password, sizeof password) || !Block(number, password, block) ||
      WriteCfgProfileString(operIni, kOperSection, number, block) != 0) {
    WipeSecret(password, sizeof password);
    Outcome("增加操作员", number, "失败!");
    return;
  }
  // The password goes on screen only; the log gets the outcome without it.
  snprintf(gszOperResult, sizeof gszOperResult, "增加操作员[%s]成功,初始密码:%s !", number, password);
  LOG_INFO(kTag, "增加操作员[%s]成功,初始密码:**** !", number);
  WipeSecret(password, sizeof password);
}

void DeleteOper(const char* operIni, const char* number) {
  char block[OPER_BLOCK_BUF];
  // Looking first separates an unknown operator from a deletion that failed.
  if (!Lookup(operIni, kOperSection, number, block, sizeof block)) {
    Outcome("操作员", number, "不存在!");
    return;
  }
  // The null value removes the key instead of storing an empty one.
  if (WriteCfgProfileString(operIni, kOperSection, number, nullptr) != 0)
    Outcome("删除操作员", number, "失败!");
  else
    Outcome("删除操作员", number, "成功!");
}

// Last step of both chains. The repeated entry is made into a block with the same number as in the
// step before, so equal passwords give equal blocks; 1234 followed by 1235 differs and nothing is
// written. Each branch sets an outcome, which ends the chain.
void WriteChange(const char* operIni, const char* section, const char* number, const char* entered,
                 const char* prefixDiffer, const char* prefix) {
  char block[OPER_BLOCK_BUF];
  if (!Block(number, entered, block)) {
    Outcome(prefix, number, "密码更改失败!");
  } else if (strcmp(block, gChain.fresh) != 0) {
    Outcome(prefixDiffer, number, "新密码不一致!");
  } else if (SetCfgItem(operIni, section, number, block) != 0) {
    LOG_ERROR(kTag, "SetCfgItem %s [%s] %s failed", operIni, section, number);
    Outcome(prefix, number, "密码更改失败!");
  } else {
    Outcome(prefix, number, "密码更改成功!");
  }
  WipeSecret(block, sizeof block);
}

}  // namespace

// These minimums equal the edit limits in the operator dialog, so an entry has exactly 2, 4 or 6
// characters there.
int OperStepMinLength(int mode) {
  switch (mode) {
    case OPER_MODE_ADD:
    case OPER_MODE_DELETE:
    case OPER_MODE_CHANGE_NUMBER:
      return 2;
    case OPER_MODE_CHANGE_OLD:
    case OPER_MODE_CHANGE_NEW:
    case OPER_MODE_CHANGE_AGAIN:
      return 4;
    case OPER_MODE_SUPER_NEW:
    case OPER_MODE_SUPER_AGAIN:
      return 6;
    default:
      return 0;
  }
}

void ClearOperChain(void) { WipeSecret(&gChain, sizeof gChain); }

void RunOperStep(const char* operIni, int mode, const char* entered) {
  gszOperResult[0] = '\0';
  if (entered == nullptr) entered = "";
  switch (mode) {
    case OPER_MODE_ADD:
      AddOper(operIni, entered);
      break;
    case OPER_MODE_DELETE:
      DeleteOper(operIni, entered);
      break;
    case OPER_MODE_CHANGE_NUMBER:
      // Starting from an empty chain keeps the stored block empty when the look-up fails.
      ClearOperChain();
      snprintf(gChain.number, sizeof gChain.number, "%s", entered);
      if (!Lookup(operIni, kOperSection, gChain.number, gChain.stored, sizeof gChain.stored))
        Outcome("操作员", gChain.number, "不存在!");
      break;
    case OPER_MODE_CHANGE_OLD: {
      char block[OPER_BLOCK_BUF];
      // An empty stored block is refused explicitly, so this step cannot pass without an operator
      // found by the number step.
      if (!Block(gChain.number, entered, block) || gChain.stored[0] == '\0' || strcmp(block, gChain.stored) != 0)
        Outcome("操作员", gChain.number, "原密码输入有误!");
      WipeSecret(block, sizeof block);
      break;
    }
    case OPER_MODE_CHANGE_NEW:
      // Success leaves the outcome empty, and the block waits in gChain for the repeated entry.
      if (!Block(gChain.number, entered, gChain.fresh)) Outcome("操作员", gChain.number, "密码更改失败!");
      break;
    case OPER_MODE_CHANGE_AGAIN:
      WriteChange(operIni, kOperSection, gChain.number, entered, "两次输入的操作员", "操作员");
      break;
    case OPER_MODE_SUPER_NEW:
      if (!Block(kSupervisor, entered, gChain.fresh)) Outcome("主管", kSupervisor, "密码更改失败!");
      break;
    case OPER_MODE_SUPER_AGAIN:
      WriteChange(operIni, kManageOperSection, kSupervisor, entered, "两次输入的主管", "主管");
      break;
    default:
      break;
  }
}
