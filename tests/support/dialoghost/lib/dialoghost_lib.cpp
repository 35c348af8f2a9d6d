// The dialog host's test library: shows the skinned sample from its own template, with its
// pictures from its own folder, over whatever window is active in the calling program.
#include <stdio.h>

#include "SkinSampleDlg.h"

extern "C" int WINAPI ShowLibSkinDialog(char* report, int cap) {
  CSkinSampleDlg dlg;
  int r = dlg.DoModal();
  if (report && cap > 0)
    snprintf(report, (size_t)cap, "lib_init=%d\nlib_swaps=%d\n", dlg.m_bInitResult ? 1 : 0, dlg.m_nSwaps);
  return r;
}
