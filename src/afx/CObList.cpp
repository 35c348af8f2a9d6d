// CObList nodes.
#include "CObList.h"

// Implements the list as heap nodes linked both ways, with a POSITION being a pointer to a node.
// The head and tail calls rest on InsertBefore, InsertAfter and RemoveAt, which keep m_head,
// m_tail and m_count in step. A position is valid until its node is removed.
struct AfxListNode {
  AfxListNode* next;
  AfxListNode* prev;
  CObject* data;
};

CObject* CObList::GetHead() const { return m_head ? m_head->data : nullptr; }

CObject* CObList::GetTail() const { return m_tail ? m_tail->data : nullptr; }

CObject* CObList::RemoveHead() {
  if (!m_head) return nullptr;
  // Read first, because RemoveAt frees the node.
  CObject* item = m_head->data;
  RemoveAt(m_head);
  return item;
}

CObject* CObList::RemoveTail() {
  if (!m_tail) return nullptr;
  CObject* item = m_tail->data;
  RemoveAt(m_tail);
  return item;
}

POSITION CObList::AddHead(CObject* item) { return InsertBefore(m_head, item); }

POSITION CObList::AddTail(CObject* item) { return InsertAfter(m_tail, item); }

void CObList::RemoveAll() {
  for (AfxListNode* n = m_head; n;) {
    // Saved before the delete, as the node's link is gone afterwards.
    AfxListNode* next = n->next;
    delete n;
    n = next;
  }
  m_head = m_tail = nullptr;
  m_count = 0;
}

// pos has moved on by the time the item is returned, so a loop may remove the element it just got
// through a saved copy of the old position.
CObject* CObList::GetNext(POSITION& pos) const {
  if (!pos) return nullptr;
  CObject* item = pos->data;
  pos = pos->next;
  return item;
}

CObject* CObList::GetPrev(POSITION& pos) const {
  if (!pos) return nullptr;
  CObject* item = pos->data;
  pos = pos->prev;
  return item;
}

CObject* CObList::GetAt(POSITION pos) const { return pos ? pos->data : nullptr; }

void CObList::SetAt(POSITION pos, CObject* item) {
  if (pos) pos->data = item;
}

// Each link to the node is either a neighbour's or, at an end, the list's own m_head or m_tail.
// Removing the sole node sets both to null.
void CObList::RemoveAt(POSITION pos) {
  if (!pos) return;
  (pos->prev ? pos->prev->next : m_head) = pos->next;
  (pos->next ? pos->next->prev : m_tail) = pos->prev;
  delete pos;
  --m_count;
}

POSITION CObList::InsertBefore(POSITION pos, CObject* item) {
  if (!pos) pos = m_head;
  // The new node takes its links before the neighbours change: B inserted before C in A, C gets
  // prev A and next C.
  AfxListNode* n = new AfxListNode{pos, pos ? pos->prev : nullptr, item};
  if (!pos) {  // empty list
    m_head = m_tail = n;
  } else {
    (pos->prev ? pos->prev->next : m_head) = n;
    pos->prev = n;
  }
  ++m_count;
  return n;
}

POSITION CObList::InsertAfter(POSITION pos, CObject* item) {
  if (!pos) pos = m_tail;
  AfxListNode* n = new AfxListNode{pos ? pos->next : nullptr, pos, item};
  if (!pos) {
    m_head = m_tail = n;
  } else {
    (pos->next ? pos->next->prev : m_tail) = n;
    pos->next = n;
  }
  ++m_count;
  return n;
}

// Compares pointers, not contents. Passing the last hit as startAfter finds the next duplicate.
POSITION CObList::Find(const CObject* item, POSITION startAfter) const {
  for (AfxListNode* n = startAfter ? startAfter->next : m_head; n; n = n->next)
    if (n->data == item) return n;
  return nullptr;
}

POSITION CObList::FindIndex(int index) const {
  if (index < 0 || index >= m_count) return nullptr;
  AfxListNode* n = m_head;
  while (index-- > 0) n = n->next;
  return n;
}
