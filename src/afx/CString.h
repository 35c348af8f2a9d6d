// The layer's string: a growable byte string over GBK text with the usual members. Byte
// semantics throughout (positions and lengths count bytes); only the case changes step over
// double-byte characters so that trail bytes are never altered.
#pragma once
#include <stdarg.h>

class CString {
 public:
  CString();
  CString(const CString& other);
  CString(CString&& other) noexcept;
  CString(const char* text);              // NULL gives an empty string
  CString(const char* text, int length);  // at most length bytes, stops at a NUL
  explicit CString(char ch, int repeat = 1);
  ~CString();

  CString& operator=(const CString& other);
  CString& operator=(CString&& other) noexcept;
  CString& operator=(const char* text);
  CString& operator=(char ch);

  int GetLength() const { return m_len; }
  bool IsEmpty() const { return m_len == 0; }
  void Empty();
  char GetAt(int index) const;              // 0 outside the string
  void SetAt(int index, char ch);           // ignored outside the string
  char operator[](int index) const { return GetAt(index); }
  operator const char*() const { return m_data; }
  const char* GetString() const { return m_data; }

  CString& operator+=(const CString& text);
  CString& operator+=(const char* text);
  CString& operator+=(char ch);

  int Compare(const char* text) const;        // <0, 0, >0 by unsigned bytes
  int CompareNoCase(const char* text) const;  // ASCII letters folded

  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;

  // -1 when not found; a start outside the string finds nothing.
  int Find(char ch) const { return Find(ch, 0); }
  int Find(char ch, int start) const;
  int Find(const char* sub) const { return Find(sub, 0); }
  int Find(const char* sub, int start) const;
  int ReverseFind(char ch) const;
  int FindOneOf(const char* set) const;

  void Format(const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
  void FormatV(const char* format, va_list args);

  // Without an argument: blanks, tabs and line ends.
  void TrimLeft();
  void TrimLeft(char ch);
  void TrimLeft(const char* set);
  void TrimRight();
  void TrimRight(char ch);
  void TrimRight(const char* set);

  int Replace(char oldCh, char newCh);              // number replaced
  int Replace(const char* oldText, const char* newText);
  int Remove(char ch);                              // number removed
  int Insert(int index, char ch);                   // the new length
  int Insert(int index, const char* text);
  int Delete(int index, int count = 1);             // the new length

  void MakeUpper();
  void MakeLower();
  void MakeReverse();

  // The buffer holds at least minLength bytes plus a terminator; ReleaseBuffer(-1) takes the
  // length up to the first NUL.
  char* GetBuffer(int minLength);
  char* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  // Loads a string resource of the module; false when it is missing. (<windows.h> renames the
  // call to LoadStringA, which forwards here.)
#pragma push_macro("LoadString")
#undef LoadString
  bool LoadString(unsigned int id);
  bool LoadStringA(unsigned int id) { return LoadString(id); }
#pragma pop_macro("LoadString")

 private:
  void Reserve(int capacity);  // capacity excludes the terminator
  void Assign(const char* text, int length);
  void Append(const char* text, int length);

  char* m_data;
  int m_len;
  int m_cap;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char* b);
CString operator+(const char* a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);

inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
inline bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, const char* b) { return a.Compare(b) != 0; }
inline bool operator!=(const char* a, const CString& b) { return b.Compare(a) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, const char* b) { return a.Compare(b) < 0; }
inline bool operator<(const char* a, const CString& b) { return b.Compare(a) > 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator>(const CString& a, const char* b) { return a.Compare(b) > 0; }
inline bool operator>(const char* a, const CString& b) { return b.Compare(a) < 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator<=(const CString& a, const char* b) { return a.Compare(b) <= 0; }
inline bool operator<=(const char* a, const CString& b) { return b.Compare(a) >= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
inline bool operator>=(const CString& a, const char* b) { return a.Compare(b) >= 0; }
inline bool operator>=(const char* a, const CString& b) { return b.Compare(a) <= 0; }
