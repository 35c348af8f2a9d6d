// The advertisement text: the file's lines joined, cut to rows x width x 2 and split into
// lines of width bytes with split_name. All buffers are fixed; nothing divides by zero.
#include "Advert.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CfgFile.h"
#include "FileUtil.h"
#include "NoteLog.h"
#include "Paths.h"
#include "TextUtil.h"

namespace {

const long kSettingMax = 1000000;  // larger values behave like this one with a 2 KB text

// A positive decimal setting of TERMINF, or -1 when missing or not a positive number.
long ReadPositiveSetting(const char* key) {
  char value[CFG_MAX_VALUE + 3];
  if (GetCfgItemN(gsPOSINI, "TERMINF", key, value, sizeof value) != 0) return -1;
  TrimSpaces(value);
  if (value[0] == '\0') return -1;
  char* end = nullptr;
  long n = strtol(value, &end, 10);
  if (*end != '\0' || n < 1) return -1;
  return n > kSettingMax ? kSettingMax : n;
}

// Appends the file's lines without their line ends, up to the buffer's capacity.
void ReadJoinedText(FILE* file, char* text, size_t cap) {
  size_t used = 0;
  text[0] = '\0';
  char chunk[512];
  while (used + 1 < cap && fgets(chunk, sizeof chunk, file) != nullptr) {
    size_t n = strlen(chunk);
    if (n > 0 && chunk[n - 1] == '\n') {
      --n;
      if (n > 0 && chunk[n - 1] == '\r') --n;
    }
    if (n > cap - 1 - used) n = cap - 1 - used;
    memcpy(text + used, chunk, n);
    used += n;
    text[used] = '\0';
  }
}

void Append(char* buf, size_t cap, const char* piece) {
  size_t used = strlen(buf);
  if (used + 1 >= cap) return;
  snprintf(buf + used, cap - used, "%s", piece);
}

}  // namespace

int getAdversitmentInfo(char* out) {
  if (out == nullptr) return -1;
  if (gsAdvertTxt[0] == '\0' || FileExists(gsAdvertTxt) != 0) return -1;
  long rows = ReadPositiveSetting("giPrintAdversitmentRows");
  if (rows < 0) return -2;
  long width = ReadPositiveSetting("giPrintAdversitmentWidths");
  if (width < 0) return -3;

  static char text[ADVERT_TEXT_MAX];
  FILE* file = fopen(gsAdvertTxt, "r");
  if (file == nullptr) return -1;
  ReadJoinedText(file, text, sizeof text);
  fclose(file);
  int64_t length = (int64_t)strlen(text);
  if (length == 0) return -1;
  LOG_INFO("EMV", "getAdversitmentInfo strFile= %s", text);

  int64_t limit = (int64_t)rows * width * 2;
  bool cut = length > limit;
  if (cut) {
    text[limit - 1] = '\0';
    length = limit;  // the kept text plus one, as the line count has it
  }
  int64_t lines = length / width;
  LOG_INFO("EMV", "intPrintRows = strFile.GetLength()/intPrintWidths=%d", (int)lines);

  // lines > 0 means width <= ADVERT_TEXT_MAX, so a piece fits.
  static char result[ADVERT_OUT_MAX];
  char piece[ADVERT_TEXT_MAX + 2];
  result[0] = '\0';
  for (int64_t i = 0; lines > 0 && i <= lines; ++i) {
    split_name(text, piece, (int)width);
    LOG_INFO("EMV", "split_name sbuf=%s", piece);
    Append(result, sizeof result, piece);
    Append(result, sizeof result, "\n");
  }
  LOG_INFO("EMV", "getAdversitmentInfo sOut= %s", result);
  snprintf(out, ADVERT_OUT_MAX, "%s", result);
  return 0;
}
