// CString over plain bytes; allocation grows geometrically, the empty string shares one buffer.
#include "CString.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

namespace {
// Keeps a NUL-terminated byte buffer with its length and capacity, and builds most edits on
// Reserve, Assign and Append. m_cap also tells who owns the buffer: 0 means m_data points at the
// shared s_empty, which must not be freed, and any other value means a malloc block of m_cap + 1
// bytes. Format, text Replace and Insert build a second string and move it in, so the old content
// stays readable until the result is complete.
char s_empty[1] = {0};

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
// Range of a GBK lead byte. The trail byte after it can have the value of an ASCII letter, so case
// code has to step over the pair.
bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
unsigned char FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? (unsigned char)(c + 32) : c; }
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

CString::CString() : m_data(s_empty), m_len(0), m_cap(0) {}

CString::CString(const CString& other) : CString() { Assign(other.m_data, other.m_len); }

CString::CString(CString&& other) noexcept : m_data(other.m_data), m_len(other.m_len), m_cap(other.m_cap) {
  // The source goes back to the shared buffer; otherwise both destructors would free the same
  // block.
  other.m_data = s_empty;
  other.m_len = 0;
  other.m_cap = 0;
}

CString::CString(const char* text) : CString() {
  if (text) Assign(text, (int)strlen(text));
}

CString::CString(const char* text, int length) : CString() {
  if (text && length > 0) Assign(text, (int)strnlen(text, (size_t)length));
}

CString::CString(char ch, int repeat) : CString() {
  // A NUL fill would make m_len count bytes that strlen and strcmp cannot see.
  if (repeat <= 0 || ch == 0) return;
  Reserve(repeat);
  memset(m_data, (unsigned char)ch, (size_t)repeat);
  m_len = repeat;
  m_data[m_len] = 0;
}

CString::~CString() {
  if (m_cap) free(m_data);
}

CString& CString::operator=(const CString& other) {
  if (this != &other) Assign(other.m_data, other.m_len);
  return *this;
}

CString& CString::operator=(CString&& other) noexcept {
  if (this != &other) {
    if (m_cap) free(m_data);
    m_data = other.m_data;
    m_len = other.m_len;
    m_cap = other.m_cap;
    other.m_data = s_empty;
    other.m_len = 0;
    other.m_cap = 0;
  }
  return *this;
}

CString& CString::operator=(const char* text) {
  if (!text) {
    Empty();
  } else if (text >= m_data && text <= m_data + m_len) {
    CString copy(text);  // the text lies inside this string
    *this = static_cast<CString&&>(copy);
  } else {
    Assign(text, (int)strlen(text));
  }
  return *this;
}

CString& CString::operator=(char ch) {
  Empty();
  if (ch) Append(&ch, 1);
  return *this;
}

// Grows to the larger of the request and 1.5 times the old capacity, with a floor of 15, and never
// shrinks. From 15, a request for 16 gives 22 and a request for 40 gives 40. A failed allocation
// throws before the old buffer is touched.
void CString::Reserve(int capacity) {
  if (capacity <= m_cap) return;
  int grown = m_cap + m_cap / 2;
  int cap = capacity > grown ? capacity : grown;
  if (cap < 15) cap = 15;
  char* p = (char*)malloc((size_t)cap + 1);
  if (!p) throw std::bad_alloc();
  // The extra byte carries the terminator, which also makes the copy right when m_data is still
  // s_empty.
  memcpy(p, m_data, (size_t)m_len + 1);
  if (m_cap) free(m_data);
  m_data = p;
  m_cap = cap;
}

void CString::Assign(const char* text, int length) {
  if (length <= 0) {
    Empty();
    return;
  }
  if (length > m_cap) {
    // The old text is about to be replaced, so its length is dropped first and Reserve copies just
    // a terminator.
    m_len = 0;
    m_data[0] = 0;
    Reserve(length);
  }
  memmove(m_data, text, (size_t)length);
  m_len = length;
  m_data[m_len] = 0;
}

void CString::Append(const char* text, int length) {
  if (length <= 0) return;
  // Growing frees the old block, which would leave text dangling if it points inside. When the
  // capacity suffices the bytes stay where they are, so s += s needs no copy.
  if (text >= m_data && text < m_data + m_len + 1 && m_len + length > m_cap) {
    CString copy(text, length);  // appending a piece of itself across a reallocation
    Append(copy.m_data, copy.m_len);
    return;
  }
  Reserve(m_len + length);
  memmove(m_data + m_len, text, (size_t)length);
  m_len += length;
  m_data[m_len] = 0;
}

void CString::Empty() {
  m_len = 0;
  // The shared buffer already holds an empty string and is left unwritten.
  if (m_cap) m_data[0] = 0;
}

char CString::GetAt(int index) const { return (index >= 0 && index < m_len) ? m_data[index] : 0; }

void CString::SetAt(int index, char ch) {
  // A NUL is refused too, since it would end the text before m_len.
  if (index >= 0 && index < m_len && ch != 0) m_data[index] = ch;
}

CString& CString::operator+=(const CString& text) {
  Append(text.m_data, text.m_len);
  return *this;
}

CString& CString::operator+=(const char* text) {
  if (text) Append(text, (int)strlen(text));
  return *this;
}

CString& CString::operator+=(char ch) {
  if (ch) Append(&ch, 1);
  return *this;
}

int CString::Compare(const char* text) const { return strcmp(m_data, text ? text : ""); }

int CString::CompareNoCase(const char* text) const {
  const unsigned char* a = (const unsigned char*)m_data;
  const unsigned char* b = (const unsigned char*)(text ? text : "");
  for (;; ++a, ++b) {
    unsigned char ca = FoldAscii(*a), cb = FoldAscii(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
    // Trail bytes 0x41 and 0x61 belong to different characters, though folding would make them
    // equal. The checks on a[1] and b[1] keep the step from passing a terminator when a lead byte
    // comes last.
    if (IsLead(*a) && a[1] && b[1]) {  // both lead bytes here: the trail bytes compare as they are
      ++a;
      ++b;
      if (*a != *b) return *a < *b ? -1 : 1;
    }
  }
}

CString CString::Left(int count) const { return CString(m_data, Clamp(count, 0, m_len)); }

CString CString::Mid(int first) const { return Mid(first, m_len); }

CString CString::Mid(int first, int count) const {
  first = Clamp(first, 0, m_len);
  // Count is limited to what remains after the clamped start: on "abcde", Mid(3, 10) gives "de"
  // and Mid(9, 2) gives an empty string.
  count = Clamp(count, 0, m_len - first);
  return CString(m_data + first, count);
}

CString CString::Right(int count) const {
  count = Clamp(count, 0, m_len);
  return CString(m_data + m_len - count, count);
}

int CString::Find(char ch, int start) const {
  if (start < 0 || start >= m_len || ch == 0) return -1;
  const char* p = (const char*)memchr(m_data + start, (unsigned char)ch, (size_t)(m_len - start));
  return p ? (int)(p - m_data) : -1;
}

int CString::Find(const char* sub, int start) const {
  // Unlike the char overload, a start equal to m_len is accepted, so an empty sub is found at the
  // end.
  if (!sub || start < 0 || start > m_len) return -1;
  const char* p = strstr(m_data + start, sub);
  return p ? (int)(p - m_data) : -1;
}

int CString::ReverseFind(char ch) const {
  if (ch == 0) return -1;
  for (int i = m_len - 1; i >= 0; --i)
    if (m_data[i] == ch) return i;
  return -1;
}

int CString::FindOneOf(const char* set) const {
  if (!set || !*set) return -1;
  // strcspn returns the full length when no byte matches, which the next line turns into -1.
  size_t n = strcspn(m_data, set);
  return n < (size_t)m_len ? (int)n : -1;
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatV(const char* format, va_list args) {
  if (!format) {
    Empty();
    return;
  }
  va_list probe;
  // vsnprintf uses up its va_list, so the measuring pass runs on a copy and args stays fresh for
  // the writing pass.
  va_copy(probe, args);
  int need = vsnprintf(nullptr, 0, format, probe);
  va_end(probe);
  if (need <= 0) {
    Empty();
    return;
  }
  // Writing to a separate string lets an argument point into this one, as in s.Format("%s!",
  // s.GetString()).
  CString out;
  out.Reserve(need);
  vsnprintf(out.m_data, (size_t)need + 1, format, args);
  out.m_len = need;
  *this = static_cast<CString&&>(out);
}

void CString::TrimLeft() {
  int i = 0;
  while (i < m_len && IsBlank((unsigned char)m_data[i])) ++i;
  // Delete ignores a count of 0, so text without leading blanks is not moved.
  Delete(0, i);
}

void CString::TrimLeft(char ch) {
  int i = 0;
  while (i < m_len && m_data[i] == ch) ++i;
  Delete(0, i);
}

void CString::TrimLeft(const char* set) {
  if (!set) return;
  int i = 0;
  while (i < m_len && strchr(set, m_data[i])) ++i;
  Delete(0, i);
}

void CString::TrimRight() {
  while (m_len > 0 && IsBlank((unsigned char)m_data[m_len - 1])) m_data[--m_len] = 0;
}

void CString::TrimRight(char ch) {
  while (m_len > 0 && m_data[m_len - 1] == ch && ch != 0) m_data[--m_len] = 0;
}

void CString::TrimRight(const char* set) {
  if (!set) return;
  while (m_len > 0 && strchr(set, m_data[m_len - 1])) m_data[--m_len] = 0;
}

int CString::Replace(char oldCh, char newCh) {
  if (oldCh == 0 || newCh == 0) return 0;
  int n = 0;
  for (int i = 0; i < m_len; ++i)
    if (m_data[i] == oldCh) {
      m_data[i] = newCh;
      ++n;
    }
  return n;
}

int CString::Replace(const char* oldText, const char* newText) {
  if (!oldText || !*oldText) return 0;
  if (!newText) newText = "";
  int oldLen = (int)strlen(oldText);
  int n = 0;
  CString out;
  int i = 0;
  for (;;) {
    const char* p = strstr(m_data + i, oldText);
    if (!p) break;
    int at = (int)(p - m_data);
    out.Append(m_data + i, at - i);
    out += newText;
    // The search goes on after the match in the source, so inserted text is never searched.
    // Replacing "aa" by "b" in "aaa" gives "ba" and returns 1.
    i = at + oldLen;
    ++n;
  }
  if (n == 0) return 0;
  out.Append(m_data + i, m_len - i);
  *this = static_cast<CString&&>(out);
  return n;
}

int CString::Remove(char ch) {
  if (ch == 0) return 0;
  int w = 0;
  // w falls one behind r for each removed byte, so the kept bytes slide down within the same
  // buffer.
  for (int r = 0; r < m_len; ++r)
    if (m_data[r] != ch) m_data[w++] = m_data[r];
  int n = m_len - w;
  m_len = w;
  if (m_cap) m_data[m_len] = 0;
  return n;
}

int CString::Insert(int index, char ch) {
  char text[2] = {ch, 0};
  return Insert(index, text);
}

int CString::Insert(int index, const char* text) {
  if (!text || !*text) return m_len;
  index = Clamp(index, 0, m_len);
  // The result is assembled before this string changes, so text may point into it.
  CString out(m_data, index);
  out += text;
  out.Append(m_data + index, m_len - index);
  *this = static_cast<CString&&>(out);
  return m_len;
}

int CString::Delete(int index, int count) {
  if (index < 0 || index >= m_len || count <= 0) return m_len;
  if (count > m_len - index) count = m_len - index;
  // The extra byte moves the terminator along: Delete(1, 2) on "abcde" moves 3 bytes, "de" and the
  // NUL.
  memmove(m_data + index, m_data + index + count, (size_t)(m_len - index - count) + 1);
  m_len -= count;
  return m_len;
}

void CString::MakeUpper() {
  for (int i = 0; i < m_len; ++i) {
    unsigned char c = (unsigned char)m_data[i];
    // The trail byte is skipped because its value may lie in a..z. A lead byte at the very end has
    // no partner and stays as it is.
    if (IsLead(c) && i + 1 < m_len) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      m_data[i] = (char)(c - 32);
    }
  }
}

void CString::MakeLower() {
  for (int i = 0; i < m_len; ++i) {
    unsigned char c = (unsigned char)m_data[i];
    if (IsLead(c) && i + 1 < m_len) {
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      m_data[i] = (char)(c + 32);
    }
  }
}

void CString::MakeReverse() {
  for (int i = 0, j = m_len - 1; i < j; ++i, --j) {
    char t = m_data[i];
    m_data[i] = m_data[j];
    m_data[j] = t;
  }
}

char* CString::GetBuffer(int minLength) {
  if (minLength < m_len) minLength = m_len;
  // Asking for at least 1 forces an owned block; a caller writing into s_empty would change every
  // empty string.
  Reserve(minLength > 0 ? minLength : 1);
  return m_data;
}

char* CString::GetBufferSetLength(int length) {
  if (length < 0) length = 0;
  Reserve(length > 0 ? length : 1);
  // Bytes between the old and the new length are zeroed, so the caller never sees leftover heap
  // content.
  if (length > m_len) memset(m_data + m_len, 0, (size_t)(length - m_len));
  m_len = length;
  m_data[m_len] = 0;
  return m_data;
}

void CString::ReleaseBuffer(int newLength) {
  if (!m_cap) return;
  // A length beyond the capacity is treated like -1, and the search for the NUL stops at the
  // capacity.
  if (newLength < 0 || newLength > m_cap) newLength = (int)strnlen(m_data, (size_t)m_cap);
  m_len = newLength;
  m_data[m_len] = 0;
}

CString operator+(const CString& a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, const char* b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const char* a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, char b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(char a, const CString& b) {
  // A NUL for a gives an empty r, so the result is just b.
  CString r(a);
  r += b;
  return r;
}
