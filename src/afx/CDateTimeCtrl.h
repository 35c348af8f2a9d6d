// Date-time picker wrapper (does not own its window) and its data exchange with COleDateTime.
#pragma once
#include "COleDateTime.h"
#include "CWnd.h"
#include "Ddx.h"

class CDateTimeCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, DATETIMEPICK_CLASSA, "", style, rect, parent, id);
  }
  // GDT_VALID, or GDT_NONE for an unchecked picker with DTS_SHOWNONE (the value is then invalid).
  DWORD GetTime(COleDateTime& out) const;
  DWORD GetTime(SYSTEMTIME* out) const { return (DWORD)SendMessage(DTM_GETSYSTEMTIME, 0, (LPARAM)out); }
  // FALSE for an invalid value or one the picker refuses.
  BOOL SetTime(const COleDateTime& value);
  BOOL SetTime(const SYSTEMTIME* value) { return (BOOL)SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)value); }
  BOOL SetFormat(const char* format) { return (BOOL)SendMessage(DTM_SETFORMATA, 0, (LPARAM)format); }
};

// Conversions between the picker's SYSTEMTIME and COleDateTime; false for an invalid value.
bool AfxSystemTimeToDateTime(const SYSTEMTIME& in, COleDateTime& out);
bool AfxDateTimeToSystemTime(const COleDateTime& in, SYSTEMTIME& out);

void DDX_DateTimeCtrl(CDataExchange* dx, int id, COleDateTime& value);
