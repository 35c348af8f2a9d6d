// A stand-in for the old stand-alone syncwell.exe: it only waits (two minutes at most), so a
// test can see whether the parameter update ends it.
#include <windows.h>

int main() {
  Sleep(120000);
  return 0;
}
