// What the test hosts of the dialogs share: their command line (mode, one argument, --out=FILE)
// and their report, "result=N" and then key=value lines, written to the --out file or stdout.
#pragma once
#include <string>

namespace hostreport {

struct Args {
  const char* mode = "";      // the first word
  const char* arg = nullptr;  // the first later word that is not an option
  const char* out = nullptr;  // --out=FILE
  bool flag = false;          // the option named to Parse was given
};

// flag: an option of the host's own (e.g. "--nodesktop"), or nullptr.
Args Parse(int argc, char** argv, const char* flag = nullptr);

void Report(const char* key, const char* value);  // nullptr reports an empty value
void Report(const char* key, long value);
// Lines already in key=value form, each with its "\n".
void Append(const char* lines);

// "result=N", a line end and every reported line, to the out file (stdout without one).
void Write(const char* out, int result);

}  // namespace hostreport
