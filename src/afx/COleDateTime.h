// Date and time as a serial day number (days since 1899-12-30, the time as the fraction), with
// its span type: the current time, parts, Format, arithmetic in days and comparisons.
// Years 100 to 9999; an invalid value reports -1 for every part and formats as "".
#pragma once
#include "CString.h"

// <windows.h> maps this name to GetTickCount; include it before this header.
#ifdef GetCurrentTime
#undef GetCurrentTime
#endif

class COleDateTimeSpan {
 public:
  COleDateTimeSpan() : m_span(0) {}
  explicit COleDateTimeSpan(double days) : m_span(days) {}
  COleDateTimeSpan(long days, int hours, int minutes, int seconds);

  double m_span;  // days

  long GetDays() const { return (long)m_span; }  // whole days, toward zero
  long GetHours() const;                          // 0..23 of the part below a day (sign of the span)
  long GetMinutes() const;
  long GetSeconds() const;
  double GetTotalDays() const { return m_span; }
  double GetTotalHours() const { return m_span * 24; }
  double GetTotalMinutes() const { return m_span * 24 * 60; }
  double GetTotalSeconds() const { return m_span * 24 * 60 * 60; }

  COleDateTimeSpan operator+(const COleDateTimeSpan& o) const { return COleDateTimeSpan(m_span + o.m_span); }
  COleDateTimeSpan operator-(const COleDateTimeSpan& o) const { return COleDateTimeSpan(m_span - o.m_span); }
  COleDateTimeSpan operator-() const { return COleDateTimeSpan(-m_span); }
  bool operator==(const COleDateTimeSpan& o) const { return m_span == o.m_span; }
  bool operator!=(const COleDateTimeSpan& o) const { return m_span != o.m_span; }
  bool operator<(const COleDateTimeSpan& o) const { return m_span < o.m_span; }
  bool operator>(const COleDateTimeSpan& o) const { return m_span > o.m_span; }
  bool operator<=(const COleDateTimeSpan& o) const { return m_span <= o.m_span; }
  bool operator>=(const COleDateTimeSpan& o) const { return m_span >= o.m_span; }
};

class COleDateTime {
 public:
  enum DateTimeStatus { valid = 0, invalid = 1 };

  COleDateTime() : m_dt(0), m_status(valid) {}  // 1899-12-30 00:00:00
  explicit COleDateTime(double serial);
  COleDateTime(int year, int month, int day, int hour, int minute, int second);

  // The local time now, to the second.
  static COleDateTime GetCurrentTime();

  // 0, or 1 (and the value invalid) for a date or time out of range.
  int SetDateTime(int year, int month, int day, int hour, int minute, int second);
  int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
  int SetTime(int hour, int minute, int second) { return SetDateTime(1899, 12, 30, hour, minute, second); }

  DateTimeStatus GetStatus() const { return m_status; }
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 Sunday .. 7 Saturday
  int GetDayOfYear() const;  // 1 .. 366

  // strftime conversions (%Y %m %d %H %M %S %y %j %a ...); other text as it stands.
  CString Format(const char* format) const;

  COleDateTime operator+(const COleDateTimeSpan& span) const;
  COleDateTime operator-(const COleDateTimeSpan& span) const;
  COleDateTime& operator+=(const COleDateTimeSpan& span) { return *this = *this + span; }
  COleDateTime& operator-=(const COleDateTimeSpan& span) { return *this = *this - span; }
  COleDateTimeSpan operator-(const COleDateTime& other) const;

  bool operator==(const COleDateTime& o) const;
  bool operator!=(const COleDateTime& o) const { return !(*this == o); }
  bool operator<(const COleDateTime& o) const;
  bool operator>(const COleDateTime& o) const { return o < *this; }
  bool operator<=(const COleDateTime& o) const { return !(o < *this); }
  bool operator>=(const COleDateTime& o) const { return !(*this < o); }

  double m_dt;  // the serial value (a negative one counts its fraction forward from its day)
  DateTimeStatus m_status;

 private:
  struct Parts {
    int year, month, day, hour, minute, second, dayOfWeek, dayOfYear;
  };
  bool Split(Parts* out) const;
};
