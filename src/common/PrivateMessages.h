// Every private window message of the system, once, with its meaning (WM_USER is 0x0400).
#pragma once

enum KivoPrivateMessage {
  // cashdesk.exe, main window: the tray icon's notification; lParam is the mouse message.
  WM_TRAYNOTIFY = 0x0401,
};
