// The front end's private window messages, each with its meaning and its parameters.
#pragma once
#include <windows.h>

// Posted by the goods grid to its parent whenever its running total (m_dTotal) may have
// changed; both parameters 0. The parent reads the total and shows it.
#define WM_GOODS_TOTAL_CHANGED (WM_USER + 100)

// The tray icon's notification to the main window (the icon's id 128); lParam is the mouse
// message (WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN ...).
#define WM_TRAYNOTIFY (WM_USER + 1)
