// uidriver.exe: the UI driver as a line probe for Python tests: one command per line on standard input,
// one answer line each on standard output, both GBK (code page 936).
//
// Answers: "ok" or "ok <value>", or "err <reason>". Windows are written 0x<hex>. A <target> is
// "<hwnd> <id>": id 0 is the window itself, "focus" is the focus window of its thread, any other number
// (decimal or 0x hex) is the control with that id. Where the target ends a command the id may be left out.
// Texts in and out escape backslash, CR, LF and tab as \\ \r \n \t (GBK trail bytes are left alone).
// Points: <origin> <x> <y>, origin one of window, client, screen. Times are milliseconds (default 5000,
// at most 120000).
//
//   wait [class=<name>] [timeout=<ms>] [caption=<text to the end of the line>]  -> ok <hwnd> | err timeout
//   gone <hwnd> [timeout=<ms>]                  -> ok | err timeout      (waits until the window is gone)
//   find <target>                               -> ok <hwnd>             (resolves a target)
//   focus <hwnd>                                -> ok <hwnd>             (0x0: no focus in its thread)
//   text <target>                               -> ok <text>
//   state <target>   -> ok enabled=<0|1> visible=<0|1> focused=<0|1> check=<-1|0|1|2> sel=<start>,<end>
//                       rect=<left>,<top>,<right>,<bottom>               (sel -1,-1: not an edit's answer)
//   key [input] <target> <key> [<key>...]       -> ok    (each key pressed: down and up, the target
//                                                         translates the character; names as
//                                                         Enter Esc Backspace Tab VK_F5 A 0x0D)
//   keydown <target> <key> / keyup <target> <key> / char <target> <code>   -> ok   (one posted message)
//   type [input] <target> <text to the end of the line>                       -> ok
//   click [input] <target> / hover [input] <target>   -> ok    (mouse at the control's centre)
//   press <target>                              -> ok    (BM_CLICK)
//   select <target> <index>                    -> ok    (a combo or list box's entry, -1 none, and
//                                                         its selection-change notification posted)
//   list <target>                               -> ok <selected>\t<entry>\t<entry>...   (a combo or
//                                                         list box; entries escaped; -1: none selected)
//   clickat [input] <hwnd> <origin> <x> <y> / moveto [input] <hwnd> <origin> <x> <y>  -> ok
//                       (input is posted; with "input" real keys and mouse are sent instead, and keys
//                       then need the target to hold the focus of the foreground window)
//   pixel <hwnd> <origin> <x> <y>               -> ok <RRGGBB>   (hex, red first; hwnd 0x0 for screen)
//   shot [<hwnd>] <path to the end of the line> -> ok    (PNG of the display, or of one window;
//                                                         a path starting with / is a Unix path)
//   post <target> <msg> <wparam> <lparam>       -> ok    (raw PostMessage, numbers decimal or 0x hex)
//   dblclick <target> <x> <y>                   -> ok    (posted double click at a client point)
//   rows <target> / columns <target>            -> ok <count>            (a list view's rows, columns)
//   cell <target> <row> <column>                -> ok <text>
//   selected <target>                           -> ok [<row> ...]        (selected rows, in order)
//   cellrect <target> <row> <column>            -> ok <left>,<top>,<right>,<bottom>   (list's client
//                                                                          coordinates)
//   column <target> <column>    -> ok width=<w> align=<left|right|center> heading=<text to the end>
//   setdate <target> <YYYY-MM-DD> [hh:mm:ss]    -> ok    (a date-time picker's value, as if chosen)
//   date <target>                               -> ok <YYYY-MM-DD hh:mm:ss> | err no date
//   quit                                        -> ok, and the probe ends (also at end of input)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "uidriver.h"

namespace {

const DWORD kDefaultTimeout = 5000;
const DWORD kMaxTimeout = 120000;

bool IsLead(unsigned char c) { return IsDBCSLeadByteEx(936, c) != FALSE; }

std::string Escape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = (unsigned char)s[i];
    if (IsLead(c) && i + 1 < s.size()) {
      out += s[i];
      out += s[++i];
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = (unsigned char)s[i];
    if (IsLead(c) && i + 1 < s.size()) {
      out += s[i];
      out += s[++i];
    } else if (c == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      out += n == 'r' ? '\r' : n == 'n' ? '\n' : n == 't' ? '\t' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A command line split into words, each word remembering where it starts, for "to the end of the line".
struct Words {
  std::string line;
  std::vector<size_t> starts;
  std::vector<std::string> words;

  explicit Words(const std::string& l) : line(l) {
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && line[i] == ' ') ++i;
      if (i >= line.size()) break;
      size_t b = i;
      while (i < line.size() && line[i] != ' ') ++i;
      starts.push_back(b);
      words.push_back(line.substr(b, i - b));
    }
  }
  size_t size() const { return words.size(); }
  const std::string& operator[](size_t i) const { return words[i]; }
  std::string Rest(size_t i) const { return i < starts.size() ? line.substr(starts[i]) : std::string(); }
};

bool ParseNumber(const std::string& s, long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = strtol(s.c_str(), &end, 0);
  if (*end) return false;
  *out = v;
  return true;
}

bool ParseWindow(const std::string& s, HWND* out) {
  char* end = nullptr;
  unsigned long v = strtoul(s.c_str(), &end, 0);
  if (s.empty() || *end || !IsWindow(reinterpret_cast<HWND>(v))) return false;
  *out = reinterpret_cast<HWND>(v);
  return true;
}

bool ParseTimeout(const std::string& word, DWORD* out) {
  long v;
  if (word.compare(0, 8, "timeout=") != 0 || !ParseNumber(word.substr(8), &v) || v < 0) return false;
  *out = (DWORD)v > kMaxTimeout ? kMaxTimeout : (DWORD)v;
  return true;
}

bool ParseOrigin(const std::string& s, uidriver::Origin* out) {
  if (s == "window") *out = uidriver::Origin::kWindow;
  else if (s == "client") *out = uidriver::Origin::kClient;
  else if (s == "screen") *out = uidriver::Origin::kScreen;
  else return false;
  return true;
}

std::string Hwnd(HWND w) {
  char b[24];
  snprintf(b, sizeof(b), "0x%lX", (unsigned long)reinterpret_cast<ULONG_PTR>(w));
  return b;
}

class Probe {
 public:
  // Returns false after "quit".
  bool Run(const std::string& line, std::string* answer) {
    Words w(line);
    answer->clear();
    if (w.size() == 0) {
      *answer = "err empty command";
      return true;
    }
    const std::string cmd = w[0];
    if (cmd == "quit") {
      *answer = "ok";
      return false;
    }
    via_ = uidriver::Via::kPost;
    if (w.size() > 1 && w[1] == "input" &&
        (cmd == "key" || cmd == "type" || cmd == "click" || cmd == "hover" || cmd == "clickat" || cmd == "moveto")) {
      via_ = uidriver::Via::kInput;
      w.words.erase(w.words.begin() + 1);
      w.starts.erase(w.starts.begin() + 1);
    }
    if (cmd == "wait") Wait(w, answer);
    else if (cmd == "gone") Gone(w, answer);
    else if (cmd == "shot") Shot(w, answer);
    else if (cmd == "clickat" || cmd == "moveto" || cmd == "pixel") AtPoint(w, answer);
    else TargetCommand(w, answer);
    return true;
  }

 private:
  void Wait(const Words& w, std::string* answer) {
    std::string cls, caption;
    DWORD timeout = kDefaultTimeout;
    for (size_t i = 1; i < w.size(); ++i) {
      if (w[i].compare(0, 6, "class=") == 0) {
        cls = w[i].substr(6);
      } else if (w[i].compare(0, 8, "timeout=") == 0) {
        if (!ParseTimeout(w[i], &timeout)) return Fail(answer, "bad timeout");
      } else if (w[i].compare(0, 8, "caption=") == 0) {
        caption = Unescape(w.Rest(i).substr(8));
        break;
      } else {
        return Fail(answer, "unknown argument " + w[i]);
      }
    }
    if (cls.empty() && caption.empty()) return Fail(answer, "need class= or caption=");
    HWND found = uidriver::WaitWindow(cls.c_str(), caption.c_str(), timeout);
    if (!found) return Fail(answer, "timeout");
    *answer = "ok " + Hwnd(found);
  }

  void Gone(const Words& w, std::string* answer) {
    DWORD timeout = kDefaultTimeout;
    char* end = nullptr;
    if (w.size() < 2) return Fail(answer, "usage: gone <hwnd> [timeout=<ms>]");
    HWND h = reinterpret_cast<HWND>(strtoul(w[1].c_str(), &end, 0));
    if (*end) return Fail(answer, "bad window " + w[1]);
    if (w.size() > 2 && !ParseTimeout(w[2], &timeout)) return Fail(answer, "bad timeout");
    *answer = uidriver::WaitGone(h, timeout) ? "ok" : "err timeout";
  }

  void Shot(const Words& w, std::string* answer) {
    HWND h = nullptr;
    size_t pathAt = 1;
    if (w.size() > 2 && ParseWindow(w[1], &h)) pathAt = 2;
    std::string path = Unescape(w.Rest(pathAt));
    if (path.empty()) return Fail(answer, "usage: shot [<hwnd>] <path>");
    if (path[0] == '/') {
      std::string win = "Z:";
      for (char c : path) win += c == '/' ? '\\' : c;
      path = win;
    }
    uidriver::Image image;
    bool captured = h ? uidriver::CaptureWindow(h, &image) : uidriver::CaptureScreen(&image);
    if (!captured) return Fail(answer, "capture failed");
    if (!uidriver::SavePng(image, path.c_str())) return Fail(answer, "cannot write " + path);
    *answer = "ok";
  }

  void AtPoint(Words w, std::string* answer) {
    HWND h = nullptr;
    uidriver::Origin origin;
    long x, y;
    if (w.size() != 5 || !ParseOrigin(w[2], &origin) || !ParseNumber(w[3], &x) || !ParseNumber(w[4], &y))
      return Fail(answer, "usage: " + w[0] + " <hwnd> window|client|screen <x> <y>");
    if (!ParseWindow(w[1], &h) && origin != uidriver::Origin::kScreen) return Fail(answer, "no window " + w[1]);
    if (w[0] == "pixel") {
      COLORREF c = uidriver::Pixel(h, (int)x, (int)y, origin);
      if (c == CLR_INVALID) return Fail(answer, "cannot read the pixel");
      char b[16];
      snprintf(b, sizeof(b), "ok %02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
      *answer = b;
      return;
    }
    bool ok = w[0] == "clickat" ? uidriver::ClickAt(h, (int)x, (int)y, origin, via_)
                                : uidriver::MoveTo(h, (int)x, (int)y, origin, via_);
    *answer = ok ? "ok" : "err no window at the point";
  }

  // Resolves words[1..2] as a target; *next is the first word after it.
  bool Target(const Words& w, bool idOptional, HWND* out, size_t* next, std::string* answer) {
    HWND h;
    if (w.size() < 2 || !ParseWindow(w[1], &h)) {
      Fail(answer, w.size() < 2 ? "missing window" : "no window " + w[1]);
      return false;
    }
    *next = 3;
    if (w.size() < 3) {
      if (!idOptional) {
        Fail(answer, "missing control id");
        return false;
      }
      *out = h;
      *next = 2;
      return true;
    }
    long id;
    if (w[2] == "focus") {
      *out = uidriver::FocusOf(h);
      if (!*out) {
        Fail(answer, "no focus");
        return false;
      }
      return true;
    }
    if (!ParseNumber(w[2], &id)) {
      Fail(answer, "bad control id " + w[2]);
      return false;
    }
    *out = id == 0 ? h : uidriver::Control(h, (int)id);
    if (!*out) {
      Fail(answer, "no control " + w[2]);
      return false;
    }
    return true;
  }

  void TargetCommand(Words w, std::string* answer) {
    const std::string cmd = w[0];
    static const char* const kLast[] = {"find",  "focus", "text",    "state",    "click", "hover",
                                        "press", "rows",  "columns", "selected", "date",  "list"};
    bool last = false;
    for (const char* k : kLast) last = last || cmd == k;
    bool known = last || cmd == "key" || cmd == "keydown" || cmd == "keyup" || cmd == "char" || cmd == "type" ||
                 cmd == "post" || cmd == "cell" || cmd == "cellrect" || cmd == "column" ||
                 cmd == "dblclick" || cmd == "setdate" || cmd == "select";
    if (!known) return Fail(answer, "unknown command " + cmd);
    HWND t;
    size_t next;
    if (!Target(w, last, &t, &next, answer)) return;
    if (last && next < w.size()) return Fail(answer, "too many arguments");
    if (cmd == "find") {
      *answer = "ok " + Hwnd(t);
    } else if (cmd == "focus") {
      *answer = "ok " + Hwnd(uidriver::FocusOf(t));
    } else if (cmd == "list") {
      *answer = "ok " + std::to_string(uidriver::SelectedItem(t));
      for (const std::string& item : uidriver::ListItems(t)) *answer += "\t" + Escape(item);
    } else if (cmd == "select") {
      long index;
      if (next + 1 != w.size() || !ParseNumber(w[next], &index)) return Fail(answer, "usage: select <target> <index>");
      *answer = uidriver::SelectItem(t, (int)index) ? "ok" : "err not a list";
    } else if (cmd == "text") {
      *answer = "ok " + Escape(uidriver::Text(t));
    } else if (cmd == "state") {
      DWORD s = 0, e = 0;
      bool sel = uidriver::Selection(t, &s, &e);
      RECT r = uidriver::WindowRect(t);
      char b[200];
      snprintf(b, sizeof(b), "ok enabled=%d visible=%d focused=%d check=%d sel=%ld,%ld rect=%ld,%ld,%ld,%ld",
               uidriver::IsEnabled(t) ? 1 : 0, uidriver::IsVisible(t) ? 1 : 0, uidriver::HasFocus(t) ? 1 : 0,
               uidriver::CheckState(t), sel ? (long)s : -1L, sel ? (long)e : -1L, (long)r.left, (long)r.top,
               (long)r.right, (long)r.bottom);
      *answer = b;
    } else if (cmd == "rows" || cmd == "columns") {
      int n = cmd == "rows" ? uidriver::ListRowCount(t) : uidriver::ListColumnCount(t);
      if (n < 0) return Fail(answer, "not a list view");
      *answer = "ok " + std::to_string(n);
    } else if (cmd == "selected") {
      *answer = "ok";
      for (int row : uidriver::ListSelection(t)) *answer += " " + std::to_string(row);
    } else if (cmd == "cell" || cmd == "cellrect" || cmd == "column") {
      ListCommand(cmd, w, next, t, answer);
    } else if (cmd == "click" || cmd == "hover" || cmd == "press") {
      bool ok = cmd == "click"   ? uidriver::Click(t, via_)
                : cmd == "hover" ? uidriver::Hover(t, via_)
                                 : uidriver::PressButton(t);
      *answer = ok ? "ok" : "err post failed";
    } else if (cmd == "type") {
      if (next >= w.size()) return Fail(answer, "usage: type <target> <text>");
      if (!uidriver::Type(t, Unescape(w.Rest(next)).c_str(), via_)) return Fail(answer, InputError());
      *answer = "ok";
    } else if (cmd == "post") {
      long m, wp, lp;
      if (next + 3 != w.size() || !ParseNumber(w[next], &m) || !ParseNumber(w[next + 1], &wp) ||
          !ParseNumber(w[next + 2], &lp))
        return Fail(answer, "usage: post <target> <msg> <wparam> <lparam>");
      *answer = PostMessageA(t, (UINT)m, (WPARAM)wp, (LPARAM)lp) ? "ok" : "err post failed";
    } else if (cmd == "dblclick") {
      long x, y;
      if (next + 2 != w.size() || !ParseNumber(w[next], &x) || !ParseNumber(w[next + 1], &y))
        return Fail(answer, "usage: dblclick <target> <x> <y>");
      *answer = uidriver::DoubleClickAt(t, (int)x, (int)y) ? "ok" : "err post failed";
    } else if (cmd == "date") {
      SYSTEMTIME st;
      if (!uidriver::GetDate(t, &st)) return Fail(answer, "no date");
      char b[40];
      snprintf(b, sizeof(b), "ok %04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
               st.wSecond);
      *answer = b;
    } else if (cmd == "setdate") {
      SYSTEMTIME st = {};
      unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
      bool timeOk = next + 1 == w.size() || (next + 2 == w.size() && sscanf(w[next + 1].c_str(), "%u:%u:%u", &h, &mi, &s) == 3);
      if (next >= w.size() || sscanf(w[next].c_str(), "%u-%u-%u", &y, &mo, &d) != 3 || !timeOk)
        return Fail(answer, "usage: setdate <target> <YYYY-MM-DD> [hh:mm:ss]");
      st.wYear = (WORD)y;
      st.wMonth = (WORD)mo;
      st.wDay = (WORD)d;
      st.wHour = (WORD)h;
      st.wMinute = (WORD)mi;
      st.wSecond = (WORD)s;
      *answer = uidriver::SetDate(t, st) ? "ok" : "err the picker refused the date";
    } else if (cmd == "char") {
      long code;
      if (next + 1 != w.size() || !ParseNumber(w[next], &code) || code <= 0 || code > 0xFFFF)
        return Fail(answer, "usage: char <target> <code>");
      *answer = uidriver::Char(t, (wchar_t)code) ? "ok" : "err post failed";
    } else {
      if (next >= w.size()) return Fail(answer, "usage: " + cmd + " <target> <key>...");
      if (cmd != "key" && next + 1 != w.size()) return Fail(answer, "usage: " + cmd + " <target> <key>");
      for (size_t i = next; i < w.size(); ++i) {
        UINT vk = uidriver::KeyByName(w[i].c_str());
        if (!vk) return Fail(answer, "unknown key " + w[i]);
        bool ok = cmd == "key"       ? uidriver::Key(t, vk, via_)
                  : cmd == "keydown" ? uidriver::KeyDown(t, vk)
                                     : uidriver::KeyUp(t, vk);
        if (!ok) return Fail(answer, InputError());
      }
      *answer = "ok";
    }
  }

  // cell, cellrect and column: the row and column numbers after the target.
  void ListCommand(const std::string& cmd, const Words& w, size_t next, HWND t, std::string* answer) {
    long row = 0, col = 0;
    bool byColumn = cmd == "column";
    size_t want = byColumn ? 1 : 2;
    if (next + want != w.size() || (!byColumn && !ParseNumber(w[next], &row)) ||
        !ParseNumber(w[next + want - 1], &col))
      return Fail(answer, byColumn ? "usage: column <target> <column>" : "usage: " + cmd + " <target> <row> <column>");
    if (cmd == "cell") {
      *answer = "ok " + Escape(uidriver::ListCell(t, (int)row, (int)col));
    } else if (cmd == "cellrect") {
      RECT r;
      if (!uidriver::ListCellRect(t, (int)row, (int)col, &r)) return Fail(answer, "no such cell");
      char b[80];
      snprintf(b, sizeof(b), "ok %ld,%ld,%ld,%ld", (long)r.left, (long)r.top, (long)r.right, (long)r.bottom);
      *answer = b;
    } else {
      uidriver::ListColumnInfo c;
      if (!uidriver::ListColumn(t, (int)col, &c)) return Fail(answer, "no such column");
      const char* align = c.format == LVCFMT_RIGHT ? "right" : c.format == LVCFMT_CENTER ? "center" : "left";
      *answer = "ok width=" + std::to_string(c.width) + " align=" + align + " heading=" + Escape(c.heading);
    }
  }

  static void Fail(std::string* answer, const std::string& why) { *answer = "err " + why; }
  std::string InputError() const {
    return via_ == uidriver::Via::kInput ? "target has not the focus of the foreground window" : "post failed";
  }

  uidriver::Via via_ = uidriver::Via::kPost;
};

}  // namespace

int main() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  Probe probe;
  std::string line, answer;
  char buf[4096];
  bool overlong = false;
  while (fgets(buf, sizeof(buf), stdin)) {
    size_t n = strlen(buf);
    bool whole = n > 0 && buf[n - 1] == '\n';
    if (!overlong) line += buf;
    if (line.size() > 65536) overlong = true;
    if (!whole) continue;
    if (overlong) {
      answer = "err line too long";
    } else {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      if (!probe.Run(line, &answer)) {
        printf("%s\n", answer.c_str());
        fflush(stdout);
        break;
      }
    }
    line.clear();
    overlong = false;
    printf("%s\n", answer.c_str());
    fflush(stdout);
  }
  return 0;
}
