// CObList: order, positions, insertion and removal at both ends and in the middle.
#include <gtest/gtest.h>

#include <string>

#include "CObList.h"

namespace {

// The items live on the stack and the list hands back their addresses. A single list runs through
// the whole test, so each step starts from the order the previous one left. Names and
// NamesBackwards turn that order into a string from either end, which shows a link broken in only
// one direction.
struct Item : CObject {
  explicit Item(char n) : name(n) {}
  char name;
};

std::string Names(const CObList& list) {
  std::string s;
  // GetNext returns the element at p and moves p on; null after the tail ends the loop. The cast
  // holds because the tests add only Items.
  for (POSITION p = list.GetHeadPosition(); p;) s += static_cast<Item*>(list.GetNext(p))->name;
  return s;
}

std::string NamesBackwards(const CObList& list) {
  std::string s;
  for (POSITION p = list.GetTailPosition(); p;) s += static_cast<Item*>(list.GetPrev(p))->name;
  return s;
}

TEST(CObList, OrderAndPositions) {
  Item a('a'), b('b'), c('c'), d('d'), e('e');
  CObList list;
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHead(), nullptr);
  EXPECT_EQ(list.RemoveHead(), nullptr);
  EXPECT_EQ(list.RemoveTail(), nullptr);
  list.AddTail(&b);
  list.AddHead(&a);
  POSITION pc = list.AddTail(&c);
  EXPECT_EQ(Names(list), "abc");
  list.InsertBefore(pc, &d);
  list.InsertAfter(pc, &e);
  EXPECT_EQ(Names(list), "abdce");
  EXPECT_EQ(NamesBackwards(list), "ecdba");
  EXPECT_EQ(list.GetCount(), 5);
  EXPECT_EQ(list.GetAt(list.FindIndex(2)), &d);
  EXPECT_EQ(list.FindIndex(5), nullptr);
  EXPECT_EQ(list.FindIndex(-1), nullptr);
  EXPECT_EQ(list.Find(&c), pc);
  // The search starts after the given position, so the only entry of a is not found again.
  EXPECT_EQ(list.Find(&a, list.Find(&a)), nullptr);

  // pc must not be used from here on.
  list.RemoveAt(pc);
  EXPECT_EQ(Names(list), "abde");
  list.SetAt(list.Find(&d), &c);
  EXPECT_EQ(Names(list), "abce");
  EXPECT_EQ(list.RemoveHead(), &a);
  EXPECT_EQ(list.RemoveTail(), &e);
  EXPECT_EQ(Names(list), "bc");
  // Leaves c as both head and tail, so the next removal empties the list from the other end.
  list.RemoveAt(list.GetHeadPosition());
  list.RemoveAt(list.GetTailPosition());
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  // A null position means the end of the list on that side: before goes to the head, after to the
  // tail.
  list.InsertBefore(nullptr, &a);
  list.InsertAfter(nullptr, &b);
  EXPECT_EQ(Names(list), "ab");
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
  // GetNext advances its argument, so it needs a variable even for null.
  POSITION none = nullptr;
  EXPECT_EQ(list.GetNext(none), nullptr);
}

}  // namespace
