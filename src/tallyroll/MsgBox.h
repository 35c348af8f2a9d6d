// The library's message boxes (a logo that cannot be loaded, a failed serial read), kept
// behind one function so that a process without an interactive desktop only logs them.
#pragma once

// MessageBoxA without an owner on the interactive desktop; elsewhere (the service process)
// the text is logged and the first button's id returned. type is the MB_* set.
int ShowBox(const char* text, const char* caption, unsigned int type);

// The library's own title: its file name without folder and extension ("tallyroll").
const char* ModuleTitle(void);
