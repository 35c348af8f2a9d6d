// The detail upload in the real front end: function 13 opens the list of tradelist.dat, a
// double-click the item details of a trade, "上传已填明细" the stand-in tradepost.dll (its script
// decides what the back office accepts), and the two detail files afterwards.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "deskkit.h"
#include "testkit.h"
#include "tradekit.h"
#include "twkit.h"
#include "uidriver.h"

using deskkit::Desk;
using deskkit::Settings;
using deskkit::Shown;

namespace {

// The three trades share merchant, terminal and batch number and differ only in the last field,
// the voucher number. Each key holds three "|" of its own, which count toward the bars of any line
// built from it.
const char kKey1[] = "123456789012345|10000001|000001|000011";
const char kKey2[] = "123456789012345|10000001|000001|000012";
const char kKey3[] = "123456789012345|10000001|000001|000013";
const char kWhen[] = "2026-12-26 10:00:00";
// Milliseconds a window or box may take to appear or vanish; the shorter deskkit::kSettle serves
// for changes inside a window that is already up.
const DWORD kOpen = 20000;

// Builds a line of nine fields: the key's three bars plus the five added here make 8, the number a
// listable line needs. The amount is 12 digits in fen, so "000000001250" is shown as 12.50. The
// default flag "0" means the trade still waits; "1" keeps it out of the list.
std::string ListLine(const char* key, const char* cash, const char* code, const char* fen, const char* flag = "0") {
  return std::string(key) + "|" + cash + "|" + kWhen + "|" + code + "|" + fen + "|" + flag + "\r\n";
}

// The state is one character directly before the key, with no bar between them, so a line begins
// "0123456789012345|". An upload turns that first character into "1" and leaves the rest alone.
std::string RecordLine(const char* state, const char* key, const std::string& json) {
  return std::string(state) + key + "|" + json + "\r\n";
}

// One item of 1 x 7.00, which matches the 700 fen of the kKey2 refund in kList.
const std::string kJson2 = "[{\"code\":\"D02\",\"name\":\"维生素\",\"price\":\"7.00\",\"number\":\"1\"}]";
// A consume of 12.50 waiting for its details, a refund of 7.00 whose details are there, a line
// whose flag is "1", one with 7 "|" and one whose cash-register trace is too wide to show.
const std::string kList = ListLine(kKey1, "123456", "00", "000000001250") + ListLine(kKey2, "      ", "02", "000000000700") +
                          ListLine(kKey3, "123456", "00", "000000000100", "1") +
                          std::string(kKey3) + "|123456|" + kWhen + "|00|000000000100\r\n" +
                          ListLine(kKey3, "1234567", "00", "000000000100");
// What a rewrite of kList leaves once both listable trades are accepted: the flag-1 line and the
// too wide one, in their old order. The line with 7 bars is dropped, so it is absent here.
const std::string kKept = ListLine(kKey3, "123456", "00", "000000000100", "1") + ListLine(kKey3, "1234567", "00", "000000000100");

#ifndef BACK_OFFICE_SCRIPT
#error BACK_OFFICE_SCRIPT names back_office.py (a Unix path)
#endif

// The back office on loopback, run from this Wine program through the Unix shell with the
// certificate set of this run; it ends once its stop file exists, at the latest after its lifetime.
class OfficeRun {
 public:
  // Returns once the office has written its port, or after 20 s. If the process cannot be started
  // the constructor just returns and port_ stays 0, so a test has to check Port() before using the
  // object.
  explicit OfficeRun(const char* actionsJson) {
    const char* data = getenv("KIVO_TEST_DATA");
    // The same folders are needed in two forms: unix_ and certs_ go into the shell command, while
    // dir_ is the Windows form for the file calls of this program.
    unix_ = std::string(data && *data ? data : "/tmp/kivo-testdata") + "/du-office/";
    certs_ = std::string(data && *data ? data : "/tmp/kivo-testdata") + "/uptrade-certs/";
    dir_ = testkit::WinDir(unix_);
    CreateDirectoryA(dir_.c_str(), nullptr);
    // Leftovers of an earlier run would mislead this one: an old port file would end the wait
    // below with a dead port, an old stop file would end the office at once, and old requests
    // would be counted as new.
    for (const char* name : {"port", "stop", "requests.jsonl", "out.txt"}) DeleteFileA((dir_ + name).c_str());
    testkit::WriteFile(dir_ + "script.json", actionsJson);
    // The paths stand in single quotes because the whole command is put in double quotes below.
    // "exec" lets Python take the place of the shell, and both output streams are appended to
    // out.txt, the place to look when no port appears.
    std::string sh = std::string("exec /usr/bin/python3 '") + BACK_OFFICE_SCRIPT + "' --cert '" + certs_ +
                     "server.pem' --key '" + certs_ + "server.key' --script '" + unix_ + "script.json' --log '" +
                     unix_ + "requests.jsonl' --port-file '" + unix_ + "port' --stop-file '" + unix_ +
                     "stop' --lifetime 150 </dev/null >>'" + unix_ + "out.txt' 2>&1";
    // Wine maps drive Z: to the Unix root by default, so this starts the native /bin/sh.
    std::string cmd = "Z:\\bin\\sh -c \"" + sh + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    // Closing the handles does not end the process; from here on only the files in dir_ connect
    // the two sides.
    if (pi.hProcess) CloseHandle(pi.hProcess);
    if (pi.hThread) CloseHandle(pi.hThread);
    // atoi gives 0 for text without a number, so the wait goes on until the port has been written.
    uidriver::WaitUntil([&] { return (port_ = atoi(testkit::ReadFile(dir_ + "port").c_str())) > 0; }, 20000);
  }
  // Asks the office to end by creating the stop file and does not wait until it has.
  ~OfficeRun() { testkit::WriteFile(dir_ + "stop", ""); }
  int Port() const { return port_; }
  // In Windows form, because the test copies the certificate with CopyFileA.
  std::string Ca() const { return testkit::WinDir(certs_) + "ca.pem"; }
  // The decrypted requests, one JSON line each.
  std::string Requests() const { return testkit::ReadFile(dir_ + "requests.jsonl"); }

 private:
  std::string unix_, certs_, dir_;
  int port_ = 0;
};

// The host service is shared by the whole suite, but the front end is not: each test calls Start
// with a folder name of its own before it uses any other helper. The helpers work on main_ and on
// the two detail files in the folder of desk_.
class DetailUpload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { twkit::StartHostService("du-host"); }
  static void TearDownTestSuite() { twkit::RemoveHostService(); }

  // A signed-on front end with the stand-in upload library and the detail files given.
  void Start(const std::string& name, const std::string& list, const std::string& record, bool library = true) {
    // Settings, library and files are in place before Shown starts the program. Tests that need a
    // different library pass false and install theirs afterwards, which works because function 13
    // is what needs it.
    Settings s;
    s.Set("gbIssignon", "1").Set("gsaOper", "001").Set("MCHT_NAME", "测试门店");
    desk_.reset(new Desk(name, s));
    if (library) desk_->Install("tests:stubtradepost\\tradepost.dll", "tradepost.dll");
    Files(list, record);
    run_.reset(new Shown(*desk_));
    main_ = run_->Main();
    ASSERT_NE(main_, nullptr);
  }
  // Puts both files into a known state between cases while the front end keeps running. An empty
  // string means that the file does not exist, not that it is empty, so both are deleted first and
  // written only when there is content.
  void Files(const std::string& list, const std::string& record) {
    // The result is ignored because the folder may already be there from an earlier case.
    CreateDirectoryA(Path("record").c_str(), nullptr);
    DeleteFileA(ListPath().c_str());
    DeleteFileA(RecordPath().c_str());
    if (!list.empty()) {
      ASSERT_TRUE(testkit::WriteFile(ListPath(), list));
    }
    if (!record.empty()) {
      ASSERT_TRUE(testkit::WriteFile(RecordPath(), record));
    }
  }
  std::string Path(const char* name) const { return desk_->Dir() + name; }
  std::string ListPath() const { return Path("tradelist.dat"); }
  std::string RecordPath() const { return Path("record\\traderecord.txt"); }
  // The stub library adds one line per UpTrade call, the path it was given, so the text shows both
  // how often and with what it was called.
  std::string Calls() const { return testkit::ReadFile(Path("stubtradepost.calls")); }

  // Function 13 typed into the function box and Enter.
  bool Function13() {
    HWND box = uidriver::Control(main_, 1022);
    // The function box keeps the code of the last function: empty it first.
    DWORD_PTR r = 0;
    // The timeout keeps a hung front end from blocking the test for good; a plain SendMessage to
    // another process would wait without limit.
    SendMessageTimeoutA(box, WM_SETTEXT, 0, (LPARAM) "", SMTO_ABORTIFHUNG, 2000, &r);
    // Enter is sent only after the box really shows "13"; sent earlier, it could run the function
    // with half a code.
    return uidriver::Type(box, "13") && uidriver::WaitText(box, "13", deskkit::kSettle) &&
           uidriver::Key(box, VK_RETURN);
  }
  // Function 13; the list dialog, or null.
  HWND OpenList() { return Function13() ? uidriver::WaitWindow("#32770", "上传明细列表", kOpen) : nullptr; }
  // The owned box "提示": its text, and it is closed.
  std::string Box() {
    HWND box = tradekit::WaitBox(kOpen);
    if (!box) return "<no box>";
    std::string text = tradekit::BoxText(box);
    tradekit::CloseBox(box);
    return text;
  }
  // Double-clicks the row; the item-detail dialog, or null.
  HWND OpenRecord(HWND list, int row) {
    RECT cell;
    if (!uidriver::ListCellRect(list, row, 5, &cell)) return nullptr;
    uidriver::DoubleClickAt(list, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    return uidriver::WaitWindow("#32770", "明细", kOpen);
  }

  // The order matters: members are destroyed in reverse, so the running front end goes before the
  // folder it was started from.
  std::unique_ptr<Desk> desk_;
  std::unique_ptr<Shown> run_;
  HWND main_ = nullptr;
};

TEST_F(DetailUpload, ListsTheWaitingTradesAndSavesTheirDetails) {
  // Only kKey2 has a stored record, so the first row must start as "待填" and the second as "已填".
  Start("du-list", kList, RecordLine("0", kKey2, kJson2));
  HWND dlg = OpenList();
  ASSERT_NE(dlg, nullptr);
  HWND list = uidriver::Control(dlg, 1045);
  ASSERT_TRUE(uidriver::WaitUntil([&] { return uidriver::ListRowCount(list) == 2; }, deskkit::kSettle))
      << "only the two listable trades";
  const char* headings[9] = {"商户号", "终端号", "批次号", "凭证号", "收银流水号", "交易时间", "交易类型", "交易金额", "是否已填"};
  for (int c = 0; c < 9; ++c) {
    uidriver::ListColumnInfo info;
    ASSERT_TRUE(uidriver::ListColumn(list, c, &info));
    EXPECT_EQ(info.heading, headings[c]);
    EXPECT_EQ(info.width == 0, c < 4) << "the key columns are there but not seen: " << c;
  }
  // Expected conversions: code "00" reads "消费" and "02" reads "退货", fen become yuan with two
  // decimals, and a cash-register trace of six blanks is kept as blanks, not trimmed.
  const char* rows[2][9] = {
      {"123456789012345", "10000001", "000001", "000011", "123456", kWhen, "消费", "12.50", "待填"},
      {"123456789012345", "10000001", "000001", "000012", "      ", kWhen, "退货", "7.00", "已填"}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 9; ++c) EXPECT_EQ(uidriver::ListCell(list, r, c), rows[r][c]) << r << "," << c;
  uidriver::SaveScreenshot(uidriver::ShotPath("cashdesk_tradelist").c_str());

  // The consume's details: 5.00 and 7.00 are refused for 12.50, 5.00 and 7.50 are saved.
  HWND rec = OpenRecord(list, 0);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(uidriver::Text(uidriver::Control(rec, 1048)), "123456");
  EXPECT_EQ(uidriver::Text(uidriver::Control(rec, 1050)), kWhen);
  EXPECT_EQ(uidriver::Text(uidriver::Control(rec, 1049)), "消费");
  EXPECT_EQ(uidriver::Text(uidriver::Control(rec, 1055)), "12.50");
  HWND grid = uidriver::Control(rec, 1047);
  // With -1 as the row the choice lands in a new row, which the edits after it address as 0 and
  // then 1. Category 0 is stored as D01 and 1 as D02; columns 1, 2 and 3 are name, quantity and
  // unit price.
  ASSERT_TRUE(tradekit::ChooseCategory(grid, -1, 0));
  ASSERT_TRUE(tradekit::EditCell(grid, 0, 1, "阿莫西林&<x>"));
  ASSERT_TRUE(tradekit::EditCell(grid, 0, 2, "1"));
  ASSERT_TRUE(tradekit::EditCell(grid, 0, 3, "5"));
  ASSERT_TRUE(tradekit::ChooseCategory(grid, -1, 1));
  ASSERT_TRUE(tradekit::EditCell(grid, 1, 1, "维C \"泡腾\""));
  ASSERT_TRUE(tradekit::EditCell(grid, 1, 2, "1"));
  ASSERT_TRUE(tradekit::EditCell(grid, 1, 3, "7"));
  // 1 x 5 + 1 x 7 = 12.00, which is 0.50 short of the trade's 12.50 and so has to be refused.
  EXPECT_TRUE(uidriver::WaitText(uidriver::Control(rec, 1056), "12.00", deskkit::kSettle));
  uidriver::SaveScreenshot(uidriver::ShotPath("cashdesk_traderecord").c_str());
  const std::string before = testkit::ReadFile(RecordPath());
  ASSERT_TRUE(uidriver::PressButton(uidriver::Control(rec, IDOK)));
  EXPECT_EQ(Box(), "明细总金额与消费金额不一致，请修改!");
  EXPECT_EQ(testkit::ReadFile(RecordPath()), before) << "nothing written";
  // 5.00 + 7.50 now equals the amount. The input "7.5" is stored with two decimals, as "7.50".
  ASSERT_TRUE(tradekit::EditCell(grid, 1, 3, "7.5"));
  ASSERT_TRUE(uidriver::PressButton(uidriver::Control(rec, IDOK)));
  ASSERT_TRUE(uidriver::WaitGone(rec, kOpen));
  // The quotes in the second name are escaped for JSON, while "&" and "<" go to the file
  // unchanged; escaping those is left to the upload.
  const std::string json1 =
      "[{\"code\":\"D01\",\"name\":\"阿莫西林&<x>\",\"price\":\"5.00\",\"number\":\"1\"},"
      "{\"code\":\"D02\",\"name\":\"维C \\\"泡腾\\\"\",\"price\":\"7.50\",\"number\":\"1\"}]";
  // The new record is appended after the one of kKey2, so the record file follows the order of
  // saving and not that of the list.
  EXPECT_EQ(testkit::ReadFile(RecordPath()), before + RecordLine("0", kKey1, json1));
  EXPECT_TRUE(uidriver::WaitUntil([&] { return uidriver::ListCell(list, 0, 8) == "已填"; }, deskkit::kSettle));

  // Opened again: the stored items, the stored total; saved again: the one line is replaced.
  rec = OpenRecord(list, 0);
  ASSERT_NE(rec, nullptr);
  grid = uidriver::Control(rec, 1047);
  EXPECT_EQ(uidriver::ListRowCount(grid), 2);
  EXPECT_EQ(uidriver::ListCell(grid, 1, 1), "维C \"泡腾\"");
  EXPECT_EQ(uidriver::ListCell(grid, 1, 4), "7.50");
  EXPECT_EQ(uidriver::Text(uidriver::Control(rec, 1056)), "12.50");
  ASSERT_TRUE(uidriver::PressButton(uidriver::Control(rec, IDOK)));
  ASSERT_TRUE(uidriver::WaitGone(rec, kOpen));
  EXPECT_EQ(testkit::ReadFile(RecordPath()), before + RecordLine("0", kKey1, json1));

  ASSERT_TRUE(uidriver::PressButton(uidriver::Control(dlg, IDCANCEL)));
  EXPECT_TRUE(uidriver::WaitGone(dlg, kOpen));
  EXPECT_EQ(testkit::ReadFile(ListPath()), kList) << "opening and closing change nothing";
}

TEST_F(DetailUpload, StoredDetailsShowAsStoredOrNotAtAll) {
  Start("du-stored", kList, "");
  // Each case stores one JSON text for kKey1. The first gives 3 x 2.50 = 7.50 under a code no
  // category has. In the others the whole text is rejected, which leaves an empty grid and a total
  // of 0.00.
  const struct {
    const char* name;
    std::string json;
    int rows;
    const char* category;  // column 0 of the first row
    const char* total;
  } cases[] = {
      {"an unknown code as it was stored", "[{\"code\":\"X09\",\"name\":\"a\",\"price\":\"2.50\",\"number\":\"3\"}]", 1,
       "X09", "7.50"},
      {"not JSON", "[{\"code\":\"D01\",", 0, "", "0.00"},
      {"a quantity of 8 characters", "[{\"code\":\"D01\",\"name\":\"a\",\"price\":\"1.00\",\"number\":\"12345678\"}]", 0,
       "", "0.00"},
      {"a price of 14 characters", "[{\"code\":\"D01\",\"name\":\"a\",\"price\":\"12345678901.00\",\"number\":\"1\"}]",
       0, "", "0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Files(kList, RecordLine("0", kKey1, c.json));
    HWND dlg = OpenList();
    ASSERT_NE(dlg, nullptr);
    HWND list = uidriver::Control(dlg, 1045);
    // "已填" appears even for the broken texts: the list goes by the presence of a record line for
    // the key, and the items are parsed only when the detail dialog opens.
    ASSERT_TRUE(uidriver::WaitUntil([&] { return uidriver::ListCell(list, 0, 8) == "已填"; }, deskkit::kSettle));
    HWND rec = OpenRecord(list, 0);
    ASSERT_NE(rec, nullptr);
    HWND grid = uidriver::Control(rec, 1047);
    EXPECT_EQ(uidriver::ListRowCount(grid), c.rows);
    // An empty grid has no first row whose category could be compared.
    if (c.rows) {
      EXPECT_EQ(uidriver::ListCell(grid, 0, 0), c.category);
    }
    EXPECT_EQ(uidriver::Text(uidriver::Control(rec, 1056)), c.total);
    ASSERT_TRUE(uidriver::PressButton(uidriver::Control(rec, IDCANCEL)));
    ASSERT_TRUE(uidriver::WaitGone(rec, kOpen));
    ASSERT_TRUE(uidriver::PressButton(uidriver::Control(dlg, IDCANCEL)));
    ASSERT_TRUE(uidriver::WaitGone(dlg, kOpen));
  }
  // The log is read once after the loop, so this proves that at least one of the broken texts was
  // reported, not each of them.
  EXPECT_NE(desk_->Log().find("上传的交易明细解析失败"), std::string::npos);
}

// One stored item as the item-detail dialog writes it.
std::string Item(const std::string& code, const std::string& name, const char* price, const char* number) {
  return "{\"code\":\"" + code + "\",\"name\":\"" + name + "\",\"price\":\"" + price + "\",\"number\":\"" + number +
         "\"}";
}
// Repeats the same item, separated by commas; a count of 0 gives "[]".
std::string Items(const std::string& item, int count) {
  std::string json = "[";
  for (int i = 0; i < count; ++i) json += (i ? "," : "") + item;
  return json + "]";
}

TEST_F(DetailUpload, ItemDetailsThatCannotBeSaved) {
  Start("du-refuse", "", "");
  const std::string good = Item("D01", "a", "12.50", "1");
  // The amounts are chosen so that only the named reason can refuse. "no rows" uses an amount of
  // 0, equal to the empty total, and the item without a category costs 0.00, so the total stays
  // 12.50. The last case has 25 x 1.00 = 25.00 as its amount, and its names alone take 25 x 80 =
  // 2,000 characters, so its length is what fails.
  const struct {
    const char* name;
    const char* fen;   // the trade's amount
    std::string json;  // its stored items
    const char* drop;  // a [TERMINF] key taken out of setbench.ini while the dialog is open
    const char* name0;  // typed as the name of row 0, or null
    const char* message;
    int selected;      // the row the refusal selects, -1 none
  } cases[] = {
      {"the total is not the amount", "000000001250", "[" + Item("D01", "a", "5.00", "1") + "]", nullptr, nullptr,
       "明细总金额与消费金额不一致，请修改!", -1},
      {"no terminal number", "000000001250", "[" + good + "]", "TERM_ID", nullptr, "获取终端号失败", -1},
      {"no store name", "000000001250", "[" + good + "]", "MCHT_NAME", nullptr, "获取门店号失败", -1},
      {"no rows", "000000000000", "[]", nullptr, nullptr, "交易记录为空!", -1},
      {"no category", "000000001250", "[" + good + "," + Item("", "b", "0.00", "1") + "]", nullptr, nullptr,
       "第 2 行品类不能为空!", 1},
      {"a blank name", "000000001250", "[" + Item("D02", "  ", "12.50", "1") + "]", nullptr, nullptr, "第 1 行名称不能为空!",
       -1},
      {"no quantity", "000000001250", "[" + good + "," + Item("D03", "c", "1.00", "") + "]", nullptr, nullptr,
       "第 2 行数量不能为空!", 1},
      {"no unit price", "000000001250", "[" + good + "," + Item("D03", "c", "", "1") + "]", nullptr, nullptr,
       "第 2 行单价不能为空!", 1},
      {"a name with a comma", "000000001250", "[" + good + "]", nullptr, "a,b", "写明细文件失败", -1},
      // A bar cannot be stored at all: a line with one more "|" is no record.
      {"a name with a bar", "000000001250", "[" + good + "]", nullptr, "a|b", "写明细文件失败", -1},
      {"items of 2,000 characters", "000000002500", Items(Item("D01", std::string(80, 'n'), "1.00", "1"), 25),
       nullptr, nullptr, "写明细文件失败", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string record = RecordLine("0", kKey1, c.json);
    // One front end serves all cases, as both files are read again whenever the dialogs open. The
    // record exists from the start, so "nothing written" can be checked as unchanged text.
    Files(ListLine(kKey1, "123456", "00", c.fen), record);
    HWND dlg = OpenList();
    ASSERT_NE(dlg, nullptr);
    HWND list = uidriver::Control(dlg, 1045);
    ASSERT_TRUE(uidriver::WaitUntil([&] { return uidriver::ListCell(list, 0, 8) == "已填"; }, deskkit::kSettle));
    HWND rec = OpenRecord(list, 0);
    ASSERT_NE(rec, nullptr);
    HWND grid = uidriver::Control(rec, 1047);
    if (c.name0) {
      ASSERT_TRUE(tradekit::EditCell(grid, 0, 1, c.name0));
    }
    // The key is dropped only after the dialog has opened, so it is the press of OK that finds it
    // gone.
    if (c.drop) {
      Settings s;
      s.Set("gbIssignon", "1").Set("gsaOper", "001").Set("MCHT_NAME", "测试门店").Drop(c.drop);
      desk_->Save(s);
    }
    ASSERT_TRUE(uidriver::PressButton(uidriver::Control(rec, IDOK)));
    EXPECT_EQ(Box(), c.message);
    // Rows count from 0 here and from 1 in the message: "第 2 行" goes with row 1. With -1 the
    // selection is not looked at.
    if (c.selected >= 0) {
      EXPECT_EQ(uidriver::ListSelection(grid), std::vector<int>{c.selected});
    }
    EXPECT_TRUE(uidriver::IsVisible(rec)) << "the dialog stays for correction";
    EXPECT_EQ(testkit::ReadFile(RecordPath()), record) << "nothing written";
    if (c.drop) {
      // Puts the dropped key back, because the following cases run in the same folder and would
      // otherwise be refused for this reason instead of their own.
      Settings s;
      s.Set("gbIssignon", "1").Set("gsaOper", "001").Set("MCHT_NAME", "测试门店");
      desk_->Save(s);
    }
    ASSERT_TRUE(uidriver::PressButton(uidriver::Control(rec, IDCANCEL)));
    ASSERT_TRUE(uidriver::WaitGone(rec, kOpen));
    ASSERT_TRUE(uidriver::PressButton(uidriver::Control(dlg, IDCANCEL)));
    ASSERT_TRUE(uidriver::WaitGone(dlg, kOpen));
  }
}

TEST_F(DetailUpload, DeleteRemovesTheSelectedRowsAndTheirAmounts) {
  // Row amounts are 2 x 1.00 = 2.00, 1 x 3.00 = 3.00 and 2 x 4.25 = 8.50, together 13.50. That
  // differs from the trade's 12.50, which does not matter because the dialog is left with Cancel.
  const std::string json = "[" + Item("D01", "a", "1.00", "2") + "," + Item("D02", "b", "3.00", "1") + "," +
                           Item("D03", "c", "4.25", "2") + "]";
  Start("du-delete", ListLine(kKey1, "123456", "00", "000000001250"), RecordLine("0", kKey1, json));
  HWND dlg = OpenList();
  ASSERT_NE(dlg, nullptr);
  HWND list = uidriver::Control(dlg, 1045);
  ASSERT_TRUE(uidriver::WaitUntil([&] { return uidriver::ListCell(list, 0, 8) == "已填"; }, deskkit::kSettle));
  HWND rec = OpenRecord(list, 0);
  ASSERT_NE(rec, nullptr);
  HWND grid = uidriver::Control(rec, 1047);
  ASSERT_EQ(uidriver::ListRowCount(grid), 3);
  EXPECT_EQ(uidriver::ListCell(grid, 2, 4), "8.50") << "quantity times price";
  EXPECT_EQ(uidriver::Text(uidriver::Control(rec, 1056)), "13.50");
  // Rows 0 and 2 are picked with a row between them: once row 0 is removed, the old row 2 has
  // become row 1, so a deletion that ignores this shift would remove the wrong row or too few.
  ASSERT_TRUE(tradekit::ClickCell(grid, 0, 4));
  ASSERT_TRUE(tradekit::ClickWithControl(grid, 2, 4));
  ASSERT_TRUE(uidriver::WaitUntil([&] { return uidriver::ListSelection(grid) == std::vector<int>{0, 2}; },
                                  deskkit::kSettle));
  ASSERT_TRUE(uidriver::PressButton(uidriver::Control(rec, 1057)));
  ASSERT_TRUE(tradekit::WaitRows(grid, 1));
  // The middle row has moved up to index 0, and the total falls by 2.00 + 8.50 from 13.50 to 3.00.
  EXPECT_EQ(uidriver::ListCell(grid, 0, 1), "b");
  EXPECT_TRUE(uidriver::WaitText(uidriver::Control(rec, 1056), "3.00", deskkit::kSettle));
  ASSERT_TRUE(uidriver::PressButton(uidriver::Control(rec, IDCANCEL)));
  ASSERT_TRUE(uidriver::WaitGone(rec, kOpen));
  ASSERT_TRUE(uidriver::PressButton(uidriver::Control(dlg, IDCANCEL)));
  ASSERT_TRUE(uidriver::WaitGone(dlg, kOpen));
}

TEST_F(DetailUpload, UploadsAndReconciles) {
  const std::string record = RecordLine("0", kKey1, kJson2) + RecordLine("0", kKey2, kJson2);
  Start("du-upload", kList, record);
  struct Case {
    const char* name;
    const char* script;    // stubtradepost.ini, or null for none
    bool records;          // a record file is there
    const char* message;
    bool closes;
    std::string listAfter;  // "" : the file is gone
    std::string recordAfter;
  };
  // An accepted trade leaves both files, a rejected one stays in both. In "one rejected" only
  // kKey1 is accepted, so the kKey2 line is kept in the list ahead of kKept, and its record
  // remains. When no record is left the record file is deleted. Without a script the stub accepts
  // everything.
  const Case cases[] = {
      {"network error", "[UPTRADE]\r\nRESULT=-3\r\n", true, "网络通讯错!", false, kList, record},
      {"no record file", nullptr, false, "不存在需要上传明细的记录!", false, kList, ""},
      {"one rejected", "[UPTRADE]\r\nACCEPT=123456789012345|10000001|000001|000011\r\n", true,
       "上传明细完成,但存在上传失败的记录!", true, ListLine(kKey2, "      ", "02", "000000000700") + kKept,
       RecordLine("0", kKey2, kJson2)},
      {"all accepted", nullptr, true, "上传明细完成!", true, kKept, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files(kList, c.records ? record : "");
    // Script and call log of the previous case are removed, or its answers would apply again and
    // its calls would be added to the ones counted here.
    DeleteFileA(Path("stubtradepost.ini").c_str());
    if (c.script) {
      ASSERT_TRUE(testkit::WriteFile(Path("stubtradepost.ini"), c.script));
    }
    DeleteFileA(Path("stubtradepost.calls").c_str());
    HWND dlg = OpenList();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(uidriver::PressButton(uidriver::Control(dlg, IDOK)));
    EXPECT_EQ(Box(), c.message);
    EXPECT_EQ(Calls(), c.records ? RecordPath() + "\n" : "") << "UpTrade is called only with a record file";
    // Where the dialog is expected to stay, this waits the full kSettle before it may say so.
    EXPECT_EQ(uidriver::WaitGone(dlg, deskkit::kSettle), c.closes);
    if (!c.closes) {
      ASSERT_TRUE(uidriver::PressButton(uidriver::Control(dlg, IDCANCEL)));
      ASSERT_TRUE(uidriver::WaitGone(dlg, kOpen));
    }
    EXPECT_EQ(testkit::ReadFile(ListPath()), c.listAfter);
    // Reading alone cannot tell an absent file from an empty one, so existence is checked as well.
    EXPECT_EQ(testkit::Exists(ListPath()), !c.listAfter.empty());
    EXPECT_EQ(testkit::ReadFile(RecordPath()), c.recordAfter);
    EXPECT_EQ(testkit::Exists(RecordPath()), !c.recordAfter.empty());
  }
}

TEST_F(DetailUpload, NothingToListDeletesTheListAndSaysSo) {
  Start("du-empty", "", "");
  const char* const nothing = "不存在需要上传明细的记录!";
  // The list is deleted only when nothing in it is worth keeping: flag-1 and malformed lines go
  // with it, but a waiting trade that is merely too wide to show keeps the file. In the last case
  // kList has listable trades, and still no row appears because the folder fails first.
  const struct {
    const char* name;
    std::string list;
    bool gone;          // the list file is deleted
    bool recordIsFile;  // a file named "record" where the folder must be
    const char* message;
  } cases[] = {
      {"no list file", "", true, false, nothing},
      {"only a flag-1 line and a bad one", ListLine(kKey3, "123456", "00", "000000000100", "1") + "x|y\r\n", true,
       false, nothing},
      {"a line too wide to show stays", ListLine(kKey3, "1234567", "00", "000000000100"), false, false, nothing},
      {"no record folder can be made", kList, false, true, "record文件夹失败!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Files(c.list, "");
    if (c.recordIsFile) {
      // RemoveDirectoryA works on an empty folder only, which holds because Files has just deleted
      // the record file.
      ASSERT_TRUE(RemoveDirectoryA(Path("record").c_str()));
      ASSERT_TRUE(testkit::WriteFile(Path("record"), "x"));
    }
    // The box comes while the list opens, before it shows.
    ASSERT_TRUE(Function13());
    EXPECT_EQ(Box(), c.message);
    HWND dlg = uidriver::WaitWindow("#32770", "上传明细列表", kOpen);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(uidriver::ListRowCount(uidriver::Control(dlg, 1045)), 0);
    EXPECT_EQ(testkit::Exists(ListPath()), !c.gone);
    if (!c.gone) {
      EXPECT_EQ(testkit::ReadFile(ListPath()), c.list);
    }
    ASSERT_TRUE(uidriver::PressButton(uidriver::Control(dlg, IDCANCEL)));
    ASSERT_TRUE(uidriver::WaitGone(dlg, kOpen));
    // Removes the file again, so that a later call of Files could create the folder under this
    // name.
    if (c.recordIsFile) DeleteFileA(Path("record").c_str());
  }
}

TEST_F(DetailUpload, FilesThatCannotBeRewrittenLoseNothing) {
  const std::string record = RecordLine("0", kKey1, kJson2);
  // The record after a successful upload: the same line with its state "0" turned into "1". It
  // remains when the list cannot be rewritten, so the accepted state is not lost.
  const std::string uploaded = "1" + record.substr(1);
  Start("du-locked", kList, record);
  // Held open without sharing, as an unwritable file would be (Wine lets root write read-only ones).
  const struct {
    const char* name;
    const char* held;  // the file held open
    const char* message;
    std::string recordAfter;
  } cases[] = {
      {"the list cannot be replaced", "tradelist.dat", "重新创建交易列表文件失败!", uploaded},
      // The upload itself cannot read or replace it: nothing is reconciled.
      {"the record file cannot be replaced", "record\\traderecord.txt", "文件操作失败!", record},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Files(kList, record);
    HWND dlg = OpenList();
    ASSERT_NE(dlg, nullptr);
    // Share mode 0 makes every other open of the file fail while the handle lives. It is taken
    // after the list has opened, because opening needs to read the files.
    HANDLE held = CreateFileA(Path(c.held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(uidriver::PressButton(uidriver::Control(dlg, IDOK)));
    EXPECT_EQ(Box(), c.message);
    // Released before the checks, since the handle would also shut out the reads below.
    CloseHandle(held);
    EXPECT_TRUE(uidriver::IsVisible(dlg)) << "the dialog stays";
    EXPECT_EQ(testkit::ReadFile(ListPath()), kList);
    EXPECT_EQ(testkit::ReadFile(RecordPath()), c.recordAfter) << "as the upload left it";
    // A failed rewrite must not leave its temporary file behind under any of these names.
    EXPECT_FALSE(testkit::Exists(ListPath() + ".tmp"));
    EXPECT_FALSE(testkit::Exists(RecordPath() + ".tmp"));
    EXPECT_FALSE(testkit::Exists(RecordPath() + "tmp"));
    ASSERT_TRUE(uidriver::PressButton(uidriver::Control(dlg, IDCANCEL)));
    ASSERT_TRUE(uidriver::WaitGone(dlg, kOpen));
  }
}

TEST_F(DetailUpload, AMissingLibraryOrExportEndsTheFrontEnd) {
  const struct {
    const char* name;
    const char* install;  // null: no tradepost.dll
    const char* text;
  } cases[] = {
      {"no library", nullptr, "缺少tradepost.dll文件["},
      {"no export", "tests:stubagent_noexport\\syncwell.dll", "载入tradepost.dll文件中UpTrade函数失败["},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, "du-nolib" and "du-nolibx", and starts its own front end,
    // because the error ends the program.
    Start(std::string("du-nolib") + (c.install ? "x" : ""), kList, "", false);
    // Installs a library that loads but has no UpTrade, under the expected name. Copying it after
    // the start is early enough, as the library is looked for when function 13 runs.
    if (c.install) desk_->Install(c.install, "tradepost.dll");
    ASSERT_TRUE(Function13());
    std::string text;
    ASSERT_TRUE(deskkit::CloseBox("警告", &text));
    EXPECT_EQ(text, std::string(c.text) + Path("tradepost.dll") + "]");
    // Starts at 99 so that an exit code that was never filled in cannot pass for 0.
    DWORD code = 99;
    ASSERT_TRUE(run_->WaitExit(&code));
    EXPECT_EQ(code, 0u);
    // Start replaces desk_ before run_, so without this the next round would destroy the old
    // folder object while the front end started from it still exists.
    run_.reset();
  }
}

TEST_F(DetailUpload, TheRealLibraryUploadsToTheBackOffice) {
  // The answers are used in order: the first line sent is accepted, the second rejected. Declared
  // first, because the port is needed for the address configured below.
  OfficeRun office("[\"accept\", \"reject\"]");
  ASSERT_GT(office.Port(), 0) << "the back office did not start";
  const std::string list = ListLine(kKey1, "123456", "00", "000000001250") + ListLine(kKey2, "      ", "02", "000000000700");
  const std::string json1 = "[{\"code\":\"D01\",\"name\":\"阿莫西林&<x>\",\"price\":\"12.50\",\"number\":\"1\"}]";
  const std::string record = RecordLine("0", kKey1, json1) + RecordLine("0", kKey2, kJson2);
  Start("du-real", list, record, false);
  desk_->Install("program:tradepost.dll", "tradepost.dll");
  // The library gets the certificate authority of this test run, against which the office's server
  // certificate can be checked.
  ASSERT_TRUE(CopyFileA(office.Ca().c_str(), Path("uptradeca.pem").c_str(), FALSE));
  char url[96];
  snprintf(url, sizeof url, "https://127.0.0.1:%d/services/HostkeepImpl", office.Port());
  ASSERT_TRUE(WritePrivateProfileStringA("TERMINF", "UPTRADEURL", url, Path("welocfg.ini").c_str()));
  // The same settings as in Start plus MCHT_ID, set to the merchant number that the keys carry,
  // and saved while the front end is already running.
  Settings s;
  s.Set("gbIssignon", "1").Set("gsaOper", "001").Set("MCHT_NAME", "测试门店").Set("MCHT_ID", "123456789012345");
  desk_->Save(s);

  HWND dlg = OpenList();
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(uidriver::PressButton(uidriver::Control(dlg, IDOK)));
  // Every line costs a connection and the 10 s pause after it.
  HWND progress = uidriver::WaitWindow("#32770", "正在上传", kOpen);
  ASSERT_NE(progress, nullptr);
  // Gives the progress dialog time to paint before the picture is taken.
  Sleep(500);
  uidriver::SaveScreenshot(uidriver::ShotPath("cashdesk_uploading").c_str());
  // Two lines with a pause of 10 s each take over 20 s, more than kOpen allows, hence the minute.
  HWND box = tradekit::WaitBox(60000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(tradekit::BoxText(box), "上传明细完成,但存在上传失败的记录!");
  tradekit::CloseBox(box);
  EXPECT_TRUE(uidriver::WaitGone(dlg, deskkit::kSettle));
  EXPECT_FALSE(uidriver::IsVisible(progress));
  // Only the rejected trade is left, in both files, just as with the stub library.
  EXPECT_EQ(testkit::ReadFile(ListPath()), ListLine(kKey2, "      ", "02", "000000000700"));
  EXPECT_EQ(testkit::ReadFile(RecordPath()), RecordLine("0", kKey2, kJson2));
  const std::string requests = office.Requests();
  // arg0 decoded: the line from its second character, "&" and "<" as they were.
  EXPECT_NE(requests.find("\"arg0\": \"123456789012345|10000001|000001|000011|[{\\\"code\\\":\\\"D01\\\""),
            std::string::npos)
      << requests;
  EXPECT_NE(requests.find("&<x>\\\",\\\"price\\\":\\\"12.50\\\""), std::string::npos) << requests;
  size_t complete = 0;
  // Moving on by one after each hit keeps find from returning the same place forever. Two hits
  // mean that both trades arrived as complete requests, the rejected one included.
  for (size_t at = 0; (at = requests.find("\"complete\": true", at)) != std::string::npos; ++at) ++complete;
  EXPECT_EQ(complete, 2u) << requests;
}

}  // namespace
