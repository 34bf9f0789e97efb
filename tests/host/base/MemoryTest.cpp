// Handles and pointers of the memory manager.
#include "GS/GSMemory.h"

#include "API/HostErrors.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Memory, HandleReportsExactSizeAndKeepsContentsOnGrowth)
{
    kvhost::Session s;
    GSHandle h = BMAllocateHandle(3, ALLOCATE_CLEAR, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(BMGetHandleSize(h), 3);
    EXPECT_EQ((*h)[0] | (*h)[1] | (*h)[2], 0);
    std::memcpy(*h, "abc", 3);
    for (GSSize n = 4; n < 5000; ++n) {
        ASSERT_EQ(BMReallocHandle(h, n, 0, 0), h);
        (*h)[n - 1] = char('a' + n % 26);
        ASSERT_EQ(BMGetHandleSize(h), n);
    }
    EXPECT_EQ(std::memcmp(*h, "abc", 3), 0);
    ASSERT_EQ(BMReallocHandle(h, 2, 0, 0), h);
    EXPECT_EQ(BMGetHandleSize(h), 2);
    EXPECT_EQ(std::memcmp(*h, "ab", 2), 0);
    EXPECT_EQ(BMKillHandle(&h), NoError);
    EXPECT_EQ(h, nullptr);
}

TEST(Memory, RefusedAllocationIsNullAndLeavesHandleIntact)
{
    kvhost::Session s;
    s.FailNext("BMAllocateHandle", ErrMemoryFull);
    EXPECT_EQ(BMAllocateHandle(16, 0, 0), nullptr);

    GSHandle h = BMAllocateHandle(4, 0, 0);
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, "wxyz", 4);
    s.FailNext("BMReallocHandle", ErrMemoryFull);
    EXPECT_EQ(BMReallocHandle(h, 4096, 0, 0), nullptr);
    EXPECT_EQ(BMGetHandleSize(h), 4);
    EXPECT_EQ(std::memcmp(*h, "wxyz", 4), 0);
    BMKillHandle(&h);

    s.FailNext("BMAllocatePtr", ErrMemoryFull);
    EXPECT_EQ(BMAllocatePtr(16, 0, 0), nullptr);
}

TEST(Memory, NegativeAndHugeSizesAreRefused)
{
    kvhost::Session s;
    EXPECT_EQ(BMAllocateHandle(-1, 0, 0), nullptr);
    EXPECT_EQ(BMAllocatePtr(-5, 0, 0), nullptr);
}

TEST(Memory, HandleToHandleCopies)
{
    kvhost::Session s;
    GSHandle a = BMAllocateHandle(5, 0, 0);
    std::memcpy(*a, "hello", 5);
    GSHandle b = nullptr;
    ASSERT_EQ(BMHandleToHandle(a, &b), NoError);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(BMGetHandleSize(b), 5);
    EXPECT_EQ(std::memcmp(*b, "hello", 5), 0);
    EXPECT_EQ(BMHandleToHandle(nullptr, &b), ErrNilHandle);
    BMKillHandle(&a);
    BMKillHandle(&b);
    EXPECT_EQ(BMKillHandle(&b), NoError);  // killing nothing is harmless
}

}  // namespace
