// Module-wide helpers: the message box, class registration and the socket start-up.
#pragma once
#include <windows.h>

// A box titled with the module's application name, owned by the thread's active window (else
// the main window). In a process without an interactive desktop (its window station is not
// "WinSta0", e.g. a service) nothing is shown: the text is logged at ERROR with the
// application's module tag and the box's default button is returned (IDOK for MB_OK).
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
// The text is the module's string resource; a missing string is logged and answered as above.
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = (UINT)-1);
// The box under both: owner and caption as given (caption NULL: the application name), the same
// rule for a process without an interactive desktop. For modules that have no application object.
int AfxShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);

// Whether the process's window station is the interactive one.
bool AfxHasInteractiveDesktop();
// The decision on a window station's name: "WinSta0", in any case.
bool AfxIsInteractiveStationName(const char* name);
// The button that answers an unshown box of this type (its default button).
int AfxDefaultButtonId(UINT type);

// Registers the class unless the module already has it. FALSE when registration fails.
BOOL AfxRegisterClass(WNDCLASSA* wc);

// Winsock start-up for the module (version 2.2). FALSE when it fails; wsaData may be NULL or
// point to a WSADATA that receives the details.
BOOL AfxSocketInit(void* wsaData = NULL);
