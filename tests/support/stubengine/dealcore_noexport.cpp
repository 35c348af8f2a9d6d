// A dealcore.dll without the engine's entry point, for the dispatcher's binding test.
#include <windows.h>

extern "C" int WINAPI PreDealcoreMissing(void) { return 0; }
