// The PIN pad's settings: the 29 keys of section TERMINF that gate every PIN and MAC operation,
// read and checked in one pass at the start of each call.
#pragma once

// Text sizes: a value must be shorter than its field.
struct PinpadCfg {
  int pinCom, pinType, mkIndex, pinIndex, macIndex;
  char prtDev[6];
  char hostIp[17];
  int hostPort;
  char termId[9];
  char mchtName[512];
  char mchtId[16];
  char printTitle[41];
  char batchNo[7];
  char trans[7];
  char rptTran[7];
  int paper;
  char tpdu[11];
  char track2[37];
  char cardPwd[7];
  int timeOut, maxRvs, curRvs, rspLine;
  char appTitle[51];
  char workDir[260];
  char loginDate[9];
  char settleDate[9];
  char pinKey[33];
  char macKey[33];
};

// 0, or -1 when the file is missing or a key fails its check (logged with the key's name).
// The out-of-range values of TIME_OUT, MAX_RVS and CUR_RVS are replaced by their defaults.
int ReadConfig(const char* path, PinpadCfg* cfg);
