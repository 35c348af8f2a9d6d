// The agent's process-wide state, shared by the poll loop and its threads: the paths of the
// base folder, the busy flag giCS and the unzip flag with their locks, the status int that
// says when to end, and the waits that look at it.
#pragma once
#include <stddef.h>

enum { WELO_PATH_MAX = 300 };

extern char gsWeloBase[WELO_PATH_MAX];     // the base folder, with its final backslash
extern char gszConfigFile[WELO_PATH_MAX];  // setbench.ini (welocfg.ini is gsPOSINI)
extern char gsOutTmp[WELO_PATH_MAX];       // outtmp.txt, the task list's output

extern volatile long giCS;      // 1 while a download, an update turn or a self-check runs
extern volatile long giUnzip;   // 1 while a package is unpacked

// The folder of the running process's program file, with its final backslash. false when it
// does not fit.
bool WeloProcessBase(char* out, size_t cap);
// Fills the paths (and gsPOSINI) from the base folder. false when one would not fit.
bool WeloSetBase(const char* base);
// base + name. false when it does not fit.
bool WeloPath(const char* name, char* out, size_t cap);
bool WeloExists(const char* path);
bool WeloIsFolder(const char* path);

// The start of a life of the agent: fresh flags and locks, the status int to watch, and a new
// generation (a thread of an earlier life sees itself ending). The end signals every waiting
// thread of this life.
void WeloBeginLife(volatile int* status);
void WeloEndLife();
void WeloDeleteLocks();
unsigned WeloGeneration();

// giCS: the busy flag, written only under its lock. Take is an atomic test-and-set.
bool WeloTakeBusy();
void WeloSetBusy(long value);
void WeloSetUnzip(long value);

// The host asked the agent to end (the status int is 0).
bool WeloStopping();
volatile int* WeloStatus();
// The life of generation gen is over: a stop, or the end of its syncwellRun call.
bool WeloEndingFor(unsigned gen);
// Sleeps ms in steps of at most 500 ms; false (early) when the current life ends.
bool WeloSleep(unsigned long ms);
bool WeloSleepFor(unsigned gen, unsigned long ms);
// After a good exchange: -1 into the status int, unless the host has set it to 0.
void WeloMarkReported();

// The two settings files and their names in log texts.
enum WeloFile { WELO_SETBENCH, WELO_WELOCFG };
// GetCfgItemN of section TERMINF; a failure is logged (with the module tag) as the agent's
// log texts have it. 0, or the reader's result.
int WeloRead(const char* tag, WeloFile file, const char* key, char* out, size_t cap);
// SetCfgItem of section TERMINF: 0, or its result (not logged).
int WeloWrite(WeloFile file, const char* key, const char* value);
