// Progress bar wrapper; does not own its window.
#pragma once
#include "CWnd.h"

// Apart from Create, each member sends a single progress-bar message through the CWnd base, so
// range, position and step live in the control and nothing is cached here. Create has to succeed
// before the other calls have a window to act on.
class CProgressCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, PROGRESS_CLASSA, "", style, rect, parent, id);
  }
  // MAKELPARAM keeps 16 bits per limit, so a limit above 32767 needs SetRange32.
  void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
  void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, (WPARAM)lower, upper); }
  void GetRange(int& lower, int& upper) const {
    PBRANGE r = {0, 0};
    SendMessage(PBM_GETRANGE, FALSE, (LPARAM)&r);
    lower = r.iLow;
    upper = r.iHigh;
  }
  int SetPos(int pos) { return (int)SendMessage(PBM_SETPOS, (WPARAM)pos); }  // the previous position
  int GetPos() const { return (int)SendMessage(PBM_GETPOS); }
  int OffsetPos(int by) { return (int)SendMessage(PBM_DELTAPOS, (WPARAM)by); }
  int SetStep(int step) { return (int)SendMessage(PBM_SETSTEP, (WPARAM)step); }
  int StepIt() { return (int)SendMessage(PBM_STEPIT); }
};
