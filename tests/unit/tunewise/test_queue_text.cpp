// The parameter queue's line rules: a change is exactly four non-empty fields whose file is a
// bare name of the program folder; the value runs to the first CR or LF.
#include <gtest/gtest.h>

#include <string>

#include "ParamQueue.h"

namespace {

// The commas are counted over the whole buffer before the value is cut. So
// "setbench.ini,TERMINF,HOST_PORT,\r\n," is not a change, as its last comma makes a fifth field,
// while the same line without that comma has four fields and an empty value.
TEST(QueueLineTest, ClassifiesLinesAndCutsChanges) {
  // Rows that are no change leave out the last four members, which aggregate initialization then
  // sets to null.
  struct {
    const char* line;
    QueueLineKind kind;
    const char* file;
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"setbench.ini,TERMINF,HOST_PORT,9000\r\n", QUEUE_CHANGE, "setbench.ini", "TERMINF", "HOST_PORT", "9000"},
      {"setbench.ini,TERMINF,HOST_PORT,9000\n", QUEUE_CHANGE, "setbench.ini", "TERMINF", "HOST_PORT", "9000"},
      {"welocfg.ini,TERMINF,URL,http://a b/c  \r\n", QUEUE_CHANGE, "welocfg.ini", "TERMINF", "URL", "http://a b/c  "},
      {"a.ini,S,K,v\rtail", QUEUE_CHANGE, "a.ini", "S", "K", "v"},
      {"a.ini,S,K,v", QUEUE_CHANGE, "a.ini", "S", "K", "v"},
      {"setbench.ini,TERMINF,HOST_PORT\r\n", QUEUE_NOT_A_CHANGE},
      {"setbench.ini,TERMINF,HOST_PORT,90,00\r\n", QUEUE_NOT_A_CHANGE},
      {"; a comment\r\n", QUEUE_NOT_A_CHANGE},
      {"\r\n", QUEUE_NOT_A_CHANGE},
      {"", QUEUE_NOT_A_CHANGE},
      {"setbench.ini,,HOST_PORT,9000\r\n", QUEUE_EMPTY_FIELD},
      {",TERMINF,HOST_PORT,9000\r\n", QUEUE_EMPTY_FIELD},
      {"setbench.ini,TERMINF,HOST_PORT,\r\n", QUEUE_EMPTY_FIELD},
      {"setbench.ini,TERMINF,HOST_PORT,\r\n,", QUEUE_NOT_A_CHANGE},
      {"..\\win.ini,windows,load,x.exe\r\n", QUEUE_BAD_FILE},
      {"sub\\a.ini,S,K,V\r\n", QUEUE_BAD_FILE},
      {"sub/a.ini,S,K,V\r\n", QUEUE_BAD_FILE},
      {"C:a.ini,S,K,V\r\n", QUEUE_BAD_FILE},
      {"a..ini,S,K,V\r\n", QUEUE_BAD_FILE},
  };
  for (const auto& c : cases) {
    // The parser takes a writable buffer, so each literal is copied into a string of its own
    // first.
    std::string buf = c.line;
    // Zeroed so that a field the parser fails to set is not read as garbage by the checks below.
    QueueChange change = {};
    EXPECT_EQ(ParseQueueLine(&buf[0], &change), c.kind) << c.line;
    if (c.kind != QUEUE_CHANGE) continue;
    EXPECT_STREQ(change.file, c.file) << c.line;
    EXPECT_STREQ(change.section, c.section) << c.line;
    EXPECT_STREQ(change.key, c.key) << c.line;
    EXPECT_STREQ(change.value, c.value) << c.line;
  }
}

TEST(QueueLineTest, BareFileNames) {
  for (const char* good : {"setbench.ini", "oper.ini", "a", "x.y.z"}) EXPECT_TRUE(IsBareFileName(good)) << good;
  // Two dots in a row are refused wherever they stand, so "a..b" fails although it names no other
  // folder, while the single dots of "x.y.z" pass.
  for (const char* bad : {"", "..", "..\\a.ini", "a\\b", "a/b", "c:", "\\\\server\\x.ini", "a..b"})
    EXPECT_FALSE(IsBareFileName(bad)) << bad;
  EXPECT_FALSE(IsBareFileName(nullptr));
}

}  // namespace
