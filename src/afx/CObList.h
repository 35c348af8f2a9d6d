// A doubly linked list of CObject pointers. The list owns its nodes, never the objects.
#pragma once

class CObject {
 public:
  virtual ~CObject() {}
};

struct AfxListNode;
typedef AfxListNode* POSITION;  // NULL: before the first / after the last element

class CObList {
 public:
  CObList() : m_head(nullptr), m_tail(nullptr), m_count(0) {}
  ~CObList() { RemoveAll(); }
  CObList(const CObList&) = delete;
  CObList& operator=(const CObList&) = delete;

  int GetCount() const { return m_count; }
  bool IsEmpty() const { return m_count == 0; }

  // NULL for an empty list.
  CObject* GetHead() const;
  CObject* GetTail() const;
  CObject* RemoveHead();
  CObject* RemoveTail();
  POSITION AddHead(CObject* item);
  POSITION AddTail(CObject* item);
  void RemoveAll();

  POSITION GetHeadPosition() const { return m_head; }
  POSITION GetTailPosition() const { return m_tail; }
  // The element at pos; pos moves on (NULL after the last). NULL pos gives NULL.
  CObject* GetNext(POSITION& pos) const;
  CObject* GetPrev(POSITION& pos) const;
  CObject* GetAt(POSITION pos) const;
  void SetAt(POSITION pos, CObject* item);
  void RemoveAt(POSITION pos);
  // A NULL pos inserts at the head (InsertBefore) or the tail (InsertAfter).
  POSITION InsertBefore(POSITION pos, CObject* item);
  POSITION InsertAfter(POSITION pos, CObject* item);
  // NULL when not found; the search starts after startAfter when given.
  POSITION Find(const CObject* item, POSITION startAfter = nullptr) const;
  POSITION FindIndex(int index) const;

 private:
  AfxListNode* m_head;
  AfxListNode* m_tail;
  int m_count;
};
