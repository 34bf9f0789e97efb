// GS::Array: order of pushes, inserts and deletes.
#include "GS/Array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads through range-for, so each comparison also exercises the array's iteration.
std::vector<int> Items(const GS::Array<int>& a)
{
    std::vector<int> v;
    for (int x : a)
        v.push_back(x);
    return v;
}

TEST(Array, PushInsertDeleteKeepOrder)
{
    GS::Array<int> a;
    EXPECT_TRUE(a.IsEmpty());
    for (int i = 1; i <= 4; ++i)
        a.Push(i);
    a.Insert(0, 0);
    // Index 5 equals the size at this point, so the insert appends.
    a.Insert(5, 5);
    a.Insert(2, 9);
    EXPECT_EQ(Items(a), (std::vector<int>{0, 1, 9, 2, 3, 4, 5}));
    // Each index refers to the array left by the delete before it: 9 goes first, then the leading
    // 0, then the trailing 5.
    a.Delete(2);
    a.Delete(0);
    a.Delete(a.GetSize() - 1);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(a.GetSize(), 4u);
    a[1] = 20;
    EXPECT_EQ(a[1], 20);
    EXPECT_EQ(a.GetLast(), 4);
    // The copy must keep its items when the source is cleared.
    GS::Array<int> copy = a;
    a.Clear();
    EXPECT_EQ(a.GetSize(), 0u);
    EXPECT_EQ(copy.GetSize(), 4u);
    EXPECT_NE(copy, a);
}

TEST(Array, HoldsValuesThatOwnMemory)
{
    GS::Array<std::string> a;
    std::string s(100, 'x');
    a.Push(s);
    a.Push(std::string(50, 'y'));
    // Each insert at 1 shifts the earlier ones right, so the last, "99", ends up there.
    for (int i = 0; i < 100; ++i)
        a.Insert(1, std::to_string(i));
    EXPECT_EQ(a[0], s);
    EXPECT_EQ(a[1], "99");
    EXPECT_EQ(a.GetLast(), std::string(50, 'y'));
}

}  // namespace
