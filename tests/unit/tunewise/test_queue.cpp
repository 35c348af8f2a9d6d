// UpdateParam's first step: the queued setting changes of tunewise.ini applied line by line,
// the bad lines skipped with a log line, the queue removed when every change was written.
#include <gtest/gtest.h>

#include <windows.h>

#include "testkit.h"
#include "twkit.h"

using namespace svckit;
using namespace twkit;
using testkit::Lines;

namespace {

// Writes a tunewise.ini queue into a scratch program folder, calls UpdateParam and compares the
// ini files, the folder's content and the log. A queue line has four fields: file, section, key
// and value. A line that is no valid change is logged and skipped and does not keep the queue,
// whereas a valid change that cannot be written does, and then the whole queue is applied again at
// the next call. Neither changes the result 0; a queue that cannot be opened gives -8.
class TunewiseQueue : public WithHostService {
 protected:
  void SetUp() override {
    dir_ = MakeProgramFolder("tw-queue");
    ASSERT_TRUE(Copy(ProgramFile("tunewise.dll"), dir_ + "tunewise.dll"));
  }
  std::string Log() { return ReadLog(dir_, "tunewise"); }
  std::string dir_;
};

TEST_F(TunewiseQueue, ChangesExactlyTheGoodKeysAndRemovesTheQueue) {
  const std::string setbench = dir_ + "setbench.ini";
  // kStepsDone marks the later steps of UpdateParam as done, so that differences in the folder
  // come from the queue. The three sections let a change hit the first, a middle and the last one,
  // where inserting a key meets different surroundings.
  WriteText(setbench, SetbenchIni(std::string(kStepsDone) + "HOST_PORT=8000\r\nHOST_IP=10.0.0.1\r\n",
                                  "[MIDDLE]\r\nMKEY=old value\r\nTITLE=消费\r\n"
                                  "[LAST]\r\nLKEY=old\r\nKEEP=same\r\n"));
  // Past the line buffer: the continuation would be a change of its own if it were read as a line.
  const std::string longLine = "; " + std::string(520, 'x') + "setbench.ini,TERMINF,HOST_IP,6.6.6.6";
  WriteText(dir_ + "tunewise.ini",
            Lines({"setbench.ini,TERMINF,HOST_PORT,9000",         // 1 existing key, first section
                   "setbench.ini,MIDDLE,MKEY,new value",          // 2 existing key, middle section
                   "setbench.ini,MIDDLE,MNEW,added",              // 3 missing key, middle section
                   "setbench.ini,LAST,LKEY,lastval",              // 4 existing key, last section
                   "setbench.ini,LAST,LNEW,z",                    // 5 missing key, last section
                   "other.ini,SEC,K,V",                           // 6 missing file
                   "setbench.ini,NOSECTION,K,V",                  // 7 missing section
                   "setbench.ini,TERMINF,HOST_IP",                // 8 three fields
                   "setbench.ini,TERMINF,HOST_IP,1.2.3.4,x",      // 9 five fields
                   "setbench.ini,,HOST_IP,1.2.3.4",               // 10 empty field
                   "..\\evil.ini,TERMINF,HOST_IP,1.2.3.4",        // 11 leaves the folder
                   "sub\\x.ini,S,K,V",                            // 12 a path
                   "C:x.ini,S,K,V",                               // 13 a drive
                   longLine.c_str(),                              // 14 too long
                   "; comment",                                   // 15
                   ""}));
  EXPECT_EQ(CallUpdateParam(dir_), 0);

  EXPECT_EQ(Ini(setbench, "TERMINF", "HOST_PORT"), "9000");
  EXPECT_EQ(Ini(setbench, "MIDDLE", "MKEY"), "new value");
  EXPECT_EQ(Ini(setbench, "MIDDLE", "MNEW"), "added");
  EXPECT_EQ(Ini(setbench, "LAST", "LKEY"), "lastval");
  EXPECT_EQ(Ini(setbench, "LAST", "LNEW"), "z");
  EXPECT_EQ(Ini(setbench, "NOSECTION", "K"), "V");
  EXPECT_EQ(Ini(dir_ + "other.ini", "SEC", "K"), "V");
  // Everything else as it was.
  EXPECT_EQ(Ini(setbench, "TERMINF", "HOST_IP"), "10.0.0.1");
  EXPECT_EQ(Ini(setbench, "MIDDLE", "TITLE"), "消费");
  EXPECT_EQ(Ini(setbench, "LAST", "KEEP"), "same");
  EXPECT_EQ(Ini(setbench, "TERMINF", "KIVO_ISMODIFYSHORTCUT"), "1");
  EXPECT_EQ(ListFolder(dir_), "log other.ini setbench.ini tunewise.dll") << "queue removed, nothing else made";
  EXPECT_FALSE(Exists("C:\\kivotest\\evil.ini"));

  const std::string log = Log();
  // The numbers count queue lines from 1, skipped ones included. The too long line is 14 and the
  // comment behind it 15; if the long line's rest were read as a line, the comment would move to
  // 16.
  for (const char* line : {"queue line 8 is not a change", "queue line 9 is not a change",
                           "queue line 10 has an empty field", "queue line 11 names [..\\evil.ini]",
                           "queue line 12 names [sub\\x.ini]", "queue line 13 names [C:x.ini]",
                           "queue line 14 does not fit", "queue line 15 is not a change",
                           "parameter queue end: applied and removed"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  EXPECT_EQ(log.find("queue line 16"), std::string::npos) << "the long line's rest is not a line of its own";
}

TEST_F(TunewiseQueue, AQueueWithAFailedChangeStaysAndIsAppliedWholeNextTime) {
  const std::string setbench = dir_ + "setbench.ini";
  WriteText(setbench, SetbenchIni(std::string(kStepsDone) + "HOST_PORT=8000\r\n"));
  WriteText(dir_ + "other.ini", "[SEC]\r\nK=old\r\n");
  // Held open for reading only: the key can be read but not rewritten.
  HANDLE hold = CreateFileA((dir_ + "other.ini").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(hold, INVALID_HANDLE_VALUE);
  WriteText(dir_ + "tunewise.ini", Lines({"setbench.ini,TERMINF,HOST_PORT,9001", "other.ini,SEC,K,new", ""}));

  EXPECT_EQ(CallUpdateParam(dir_), 0) << "a line failure does not change the result";
  EXPECT_EQ(Ini(setbench, "TERMINF", "HOST_PORT"), "9001");
  EXPECT_EQ(Ini(dir_ + "other.ini", "SEC", "K"), "old");
  // The first change was written and the second was not. The queue is kept whole, without a mark
  // on the line that succeeded.
  EXPECT_TRUE(Exists(dir_ + "tunewise.ini"));
  EXPECT_NE(Log().find("设置配置文件参数失败!"), std::string::npos) << "the box's text is logged";

  CloseHandle(hold);
  // The first call already left 9001 here. Without the reset to 8000 the check below would pass
  // even if the second call skipped this line.
  WritePrivateProfileStringA("TERMINF", "HOST_PORT", "8000", setbench.c_str());
  EXPECT_EQ(CallUpdateParam(dir_), 0);
  EXPECT_EQ(Ini(setbench, "TERMINF", "HOST_PORT"), "9001") << "every line is applied again";
  EXPECT_EQ(Ini(dir_ + "other.ini", "SEC", "K"), "new");
  EXPECT_FALSE(Exists(dir_ + "tunewise.ini"));
}

TEST_F(TunewiseQueue, AQueueThatCannotBeOpenedEndsTheCallWithMinus8) {
  WriteText(dir_ + "setbench.ini", SetbenchIni("HOST_PORT=8000\r\n"));
  // A folder of that name exists but cannot be opened as a file. This keeps the case apart from a
  // missing queue, which is normal and gives 0.
  ASSERT_TRUE(CreateDirectoryA((dir_ + "tunewise.ini").c_str(), NULL));
  EXPECT_EQ(CallUpdateParam(dir_), -8);
  EXPECT_NE(Log().find("打开修改参数配置文件失败!"), std::string::npos);
  // This setbench.ini leaves out kStepsDone, so the shortcut step is still due and would have left
  // its key if the call had gone on.
  EXPECT_EQ(Ini(dir_ + "setbench.ini", "TERMINF", "KIVO_ISMODIFYSHORTCUT"), "<missing>") << "later steps do not run";
}

TEST_F(TunewiseQueue, WithoutAQueueNothingChanges) {
  const std::string text = SetbenchIni(std::string(kStepsDone) + "HOST_PORT=8000\r\n");
  WriteText(dir_ + "setbench.ini", text);
  EXPECT_EQ(CallUpdateParam(dir_), 0);
  // The whole text is compared, so even a rewrite with the same values but other spacing or order
  // would fail. It needs kStepsDone, since a step still due would write its flag into the file.
  EXPECT_EQ(ReadText(dir_ + "setbench.ini"), text);
  EXPECT_NE(Log().find("no parameter queue"), std::string::npos);
}

}  // namespace
