// Serial dates: civil date <-> day number, values rounded to the second.
#include "COleDateTime.h"

#include <math.h>
#include <string.h>
#include <time.h>

namespace {

// Converts between calendar dates and a serial number of days, whose fraction is the time of day.
// SetDateTime builds a serial from a day count and a fraction, and Split takes it apart for the
// getters and Format. Before day 0 a serial's fraction still counts forward from midnight, so
// arithmetic and ordering go through Linear, and Serial converts back. Values outside the day
// limits are marked invalid.
const double kSecondsPerDay = 86400.0;
const long kMinDay = -657434;  // 0100-01-01
const long kMaxDay = 2958465;  // 9999-12-31

// Days from 1970-01-01 of a proleptic Gregorian date.
long DaysFromCivil(long y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the end, so January and February
  // belong to the year before.
  y -= m <= 2;
  // Rounds down for negative years too. An era is 400 years, always 146097 days.
  long era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = (unsigned)(y - era * 400);
  // Days since 1 March: for 1 April the month index is 1 and (153 + 2) / 5 + 1 - 1 gives 31.
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + (long)doe - 719468;
}

void CivilFromDays(long z, int* y, int* m, int* d) {
  // The inverse of DaysFromCivil. For day 0 the era is 4, doe 135080, yoe 369 and doy 306; mp is
  // then 10, which is January, and the result is 1970-01-01.
  z += 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = (unsigned)(z - era * 146097);
  // Takes the leap days out first, so that dividing by 365 gives the year within the era.
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long yy = (long)yoe + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  *d = (int)(doy - (153 * mp + 2) / 5 + 1);
  *m = (int)(mp < 10 ? mp + 3 : mp - 9);
  *y = (int)(yy + (*m <= 2));
}

// Day 0 of the serial count; 1900-01-01 is therefore serial 2.
const long kEpoch = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// A serial value on a straight line (negative serials count their fraction forward) and back.
double Linear(double serial) {
  // Serial -1.25 is 06:00 on day -1, which is -0.75 on the line: ceil gives -1 and the quarter is
  // added instead of subtracted.
  if (serial >= 0) return serial;
  double day = ceil(serial);
  return day - (serial - day);
}

double Serial(double linear) {
  if (linear >= 0) return linear;
  // Undoes Linear: for -0.75 floor gives -1, the fraction is 0.25 and the serial -1.25.
  double day = floor(linear);
  return day - (linear - day);
}

}  // namespace

COleDateTimeSpan::COleDateTimeSpan(long days, int hours, int minutes, int seconds)
    : m_span(days + (hours * 3600.0 + minutes * 60.0 + seconds) / kSecondsPerDay) {}

namespace {
// Drops the whole days but keeps the sign: a span of 1.5 leaves 43200 seconds, so GetHours gives
// 12, and -1.5 gives -12.
long SpanSeconds(double span) { return lround(fmod(span, 1.0) * kSecondsPerDay); }
}  // namespace

long COleDateTimeSpan::GetHours() const { return SpanSeconds(m_span) / 3600; }
long COleDateTimeSpan::GetMinutes() const { return SpanSeconds(m_span) / 60 % 60; }
long COleDateTimeSpan::GetSeconds() const { return SpanSeconds(m_span) % 60; }

COleDateTime::COleDateTime(double serial) : m_dt(serial), m_status(valid) {
  double day = floor(Linear(serial));
  // Written as a negated range so that NaN, which fails every comparison, is invalid too.
  if (!(day >= kMinDay && day <= kMaxDay)) m_status = invalid;
}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second) : m_dt(0), m_status(valid) {
  SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime COleDateTime::GetCurrentTime() {
  time_t now = time(nullptr);
  struct tm local;
  if (localtime_s(&local, &now) != 0) {
    COleDateTime bad;
    bad.m_status = invalid;
    return bad;
  }
  return COleDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                      local.tm_sec);
}

// Returns 0 when the date is taken and 1 when it is refused. The month is checked before
// DaysInMonth uses it as an index.
int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    m_dt = 0;
    m_status = invalid;
    return 1;
  }
  double days = (double)(DaysFromCivil(year, (unsigned)month, (unsigned)day) - kEpoch);
  double fraction = (hour * 3600.0 + minute * 60.0 + second) / kSecondsPerDay;
  // 1899-12-29 06:00 is -1 + 0.25 = -0.75 on the line and is stored as -1.25.
  m_dt = Serial(days + fraction);
  m_status = valid;
  return 0;
}

bool COleDateTime::Split(Parts* out) const {
  if (m_status != valid) return false;
  double linear = Linear(m_dt);
  double day = floor(linear);
  long seconds = lround((linear - day) * kSecondsPerDay);
  // Rounding can reach a full day: 23:59:59.6 becomes 86400 seconds, which is 00:00:00 of the next
  // day.
  if (seconds >= 86400) {
    day += 1;
    seconds -= 86400;
  }
  // Checked again because that carry can step past 9999-12-31.
  if (!(day >= kMinDay && day <= kMaxDay)) return false;
  long d = (long)day + kEpoch;
  CivilFromDays(d, &out->year, &out->month, &out->day);
  out->hour = (int)(seconds / 3600);
  out->minute = (int)(seconds / 60 % 60);
  out->second = (int)(seconds % 60);
  long weekday = (d + 4) % 7;  // 1970-01-01 was a Thursday
  // The remainder is negative for early dates: d = -5 gives -1, corrected to 6, and dayOfWeek is
  // 7, a Saturday (Sunday is 1).
  if (weekday < 0) weekday += 7;
  out->dayOfWeek = (int)weekday + 1;
  out->dayOfYear = (int)(d - DaysFromCivil(out->year, 1, 1)) + 1;
  return true;
}

// Like the other getters, splits the value anew on each call and returns -1 when it is invalid.
int COleDateTime::GetYear() const {
  Parts p;
  return Split(&p) ? p.year : -1;
}
int COleDateTime::GetMonth() const {
  Parts p;
  return Split(&p) ? p.month : -1;
}
int COleDateTime::GetDay() const {
  Parts p;
  return Split(&p) ? p.day : -1;
}
int COleDateTime::GetHour() const {
  Parts p;
  return Split(&p) ? p.hour : -1;
}
int COleDateTime::GetMinute() const {
  Parts p;
  return Split(&p) ? p.minute : -1;
}
int COleDateTime::GetSecond() const {
  Parts p;
  return Split(&p) ? p.second : -1;
}
int COleDateTime::GetDayOfWeek() const {
  Parts p;
  return Split(&p) ? p.dayOfWeek : -1;
}
int COleDateTime::GetDayOfYear() const {
  Parts p;
  return Split(&p) ? p.dayOfYear : -1;
}

CString COleDateTime::Format(const char* format) const {
  Parts p;
  if (!format || !Split(&p)) return CString();
  struct tm t;
  memset(&t, 0, sizeof t);
  t.tm_year = p.year - 1900;
  t.tm_mon = p.month - 1;
  t.tm_mday = p.day;
  t.tm_hour = p.hour;
  t.tm_min = p.minute;
  t.tm_sec = p.second;
  t.tm_wday = p.dayOfWeek - 1;
  t.tm_yday = p.dayOfYear - 1;
  t.tm_isdst = -1;
  // strftime returns 0 when the text does not fit, so a result too long for the buffer comes back
  // empty.
  char out[512];
  size_t n = strftime(out, sizeof out, format, &t);
  return CString(out, (int)n);
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const {
  COleDateTime r;
  if (m_status != valid) {
    r.m_status = invalid;
    return r;
  }
  // Added on the line: -1.25 plus half a day is -0.75 + 0.5 = -0.25, stored as -1.75, 18:00 of the
  // same day. The constructor checks the range of the sum.
  r = COleDateTime(Serial(Linear(m_dt) + span.m_span));
  return r;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const { return *this + (-span); }

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const {
  return COleDateTimeSpan(Linear(m_dt) - Linear(other.m_dt));
}

bool COleDateTime::operator==(const COleDateTime& o) const {
  // Two invalid values are equal whatever their numbers.
  return m_status == o.m_status && (m_status != valid || m_dt == o.m_dt);
}

// Raw serials would misorder times before day 0: -1.75 (18:00) is below -1.25 (06:00) of the same
// day.
bool COleDateTime::operator<(const COleDateTime& o) const { return Linear(m_dt) < Linear(o.m_dt); }
