// Routines of the agent library that nothing calls and nothing exports: an immediate update,
// a zip finder, a process ender and two routines for the interactive console session.
#pragma once
#include <stddef.h>

// The agent-side install of an immediate upgrade. 0; -1; -2 files not copied.
int ImmediateUpdate();
// The first entry of folder whose name ends in "zip", as a full path into out. 0 or -1.
int FindZipFile(const char* folder, char* out, size_t cap);
// Ends the processes of a bare program file name ("name.exe") whose image lies in the base
// folder. 0, or -1 (also for a name that is not bare).
int KillProcessByName(const char* exeName);
// Starts the command line on the console session's interactive desktop with a copy of the
// agent's token. 0, or the system's error code.
unsigned long LaunchAppIntoDifferentSession(const char* cmdLine);
int FreeConsoleLibraries();
// A box on the console session, not waited for. The message function's result, or 0.
int ShowConsoleMessage();
