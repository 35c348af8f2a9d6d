// The dispatcher's test fixture: a program folder in the prefix with routegate.dll, the real
// parameter update and an engine (the scripted stand-in, or the real one), its settings files,
// runs of the front-end-like driver (on the display, or on a window station of its own where a
// message box is logged instead) and the records the stand-ins and the logger leave behind.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "rglayout.h"

namespace rgkit {

typedef std::map<std::string, std::string> Record;

// A program folder C:\kivotest\<name>\ (emptied first) with routegate.dll, image\, tunewise.dll,
// the do-nothing hostkeep.exe and the engine stand-in, and settings under which a trade passes
// every check: the one-time steps of the parameter update done, flags 0, rspcode.ini with a text
// for each of the dispatcher's own codes.
class Program {
 public:
  explicit Program(const std::string& name);
  const std::string& Dir() const { return dir_; }

  // setbench.ini's TERMINF with the changes: key -> value, or key -> "<missing>" to leave it out.
  void Setbench(const std::map<std::string, std::string>& changes);
  void Write(const std::string& name, const std::string& bytes);
  void Remove(const std::string& name);
  // A build output into the folder under the given name: "program:tunewise.dll" or
  // "tests:stubdealcore_noexport\\dealcore.dll".
  void Install(const std::string& source, const std::string& name);

  // The stand-in engine's script: one line per call ("ret=0 dyn=answer1.bin type=3").
  void Script(const std::vector<std::string>& lines);
  // A DynData fixture beside the stand-in, for a script's dyn=.
  void Answer(const std::string& name, const rglayout::Bytes& dyn);
  // A request file; its Windows path.
  std::string Request(const std::string& name, const rglayout::Bytes& request);

  // The stand-in's records: its "call=" lines, and how often it was loaded.
  std::vector<Record> EngineCalls() const;
  int EngineLoads() const;
  // The InData the stand-in received in call n (from 1).
  rglayout::Bytes EngineInput(int n) const;
  // Today's log (the dispatcher's, and the parameter update's lines beside them).
  std::string Log() const;
  // How often the parameter update ran (its "UpdateParam begin" lines in the log).
  int UpdateParamRuns() const;
  std::string Ini(const std::string& file, const std::string& key) const;

 private:
  std::string dir_;
};

// What one driver run left.
struct Run {
  bool started = false;
  bool ended = false;
  DWORD exitCode = 0;
  bool finished = false;      // the driver's "end" line: it ran every call and returned
  std::vector<Record> calls;  // its "call=" lines
};

// The driver's command line for the folder's routegate.dll: export and arguments.
std::string DriverCmd(const Program& p, const std::string& args, const std::string& outFile);
// A run on a window station of its own (message boxes logged), waited for.
Run RunHidden(const Program& p, const std::string& args, DWORD timeoutMs = 60000);

// A run on the display, for tests that read its windows.
class Shown {
 public:
  Shown(const Program& p, const std::string& args);
  ~Shown();  // ends the driver if it still runs
  Shown(const Shown&) = delete;
  Shown& operator=(const Shown&) = delete;
  // Waits for the driver to end; false when it did not within timeoutMs.
  bool Finish(Run* run, DWORD timeoutMs = 30000);

 private:
  std::string out_;
  HANDLE process_;
};

// A message box of the display with this caption: its text, and it is closed with OK. false
// when none came within timeoutMs.
bool CloseBox(const char* caption, std::string* text, DWORD timeoutMs = 20000);

// The shipped setbench.ini with TERMINF changed (key -> value, "<missing>" leaves the key out;
// keys it lacks are added at the section's end) and section WELO replaced by weloLines (CR LF
// lines; empty keeps the shipped section).
std::string ShippedSetbench(std::map<std::string, std::string> terminf, const std::string& weloLines = "");

// A TradeRequest of the front end: cash register, cashier, amount and business day filled.
rglayout::Bytes TradeRequestFor(const std::string& code);

// The service Hostkeep in place and running (the real host from C:\kivotest\rg-host with the
// stub agent), as the parameter update leaves it; and its removal.
void StartHostService();
void RemoveHostService();

}  // namespace rgkit
