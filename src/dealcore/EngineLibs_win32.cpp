// Windows side of the engine's library binding.
#include <windows.h>

#include "EngineLibs.h"

void* EngineLibOpen(const char* path) { return (void*)LoadLibraryA(path); }

void* EngineLibSymbol(void* lib, const char* name) { return (void*)GetProcAddress((HMODULE)lib, name); }

void EngineLibClose(void* lib) { FreeLibrary((HMODULE)lib); }
