// After a save: the running front end (window class "CRudIriDlg") is asked to close through its
// message queue, and once its process has ended it is started again from the tool's folder.
#pragma once

enum {
  RESTART_MIN_WAIT_MS = 1000,   // the old front end always gets this long
  RESTART_MAX_WAIT_MS = 30000   // a front end still running after this is left alone
};

// 0 no front end runs (nothing done); 1 restarted (the sign-in marker forced); -1 not restarted:
// it did not end in time or cashdesk.exe could not be started (a system-modal box said so).
int RestartFrontEnd();
