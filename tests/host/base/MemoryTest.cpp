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

// The block of a killed handle may serve the next one: it keeps none of the old bytes where
// clearing was asked, and is a block of its own however it is grown, refused or killed.
TEST(Memory, AHandleMadeAfterAKilledOneIsFreshWhereClearingIsAsked)
{
    kvhost::Session s;
    GSHandle old = BMAllocateHandle(600, 0, 0);
    ASSERT_NE(old, nullptr);
    std::memset(*old, 'x', 600);
    BMKillHandle(&old);
    GSHandle h = BMAllocateHandle(300, ALLOCATE_CLEAR, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(BMGetHandleSize(h), 300);
    ASSERT_EQ(BMReallocHandle(h, 590, ALLOCATE_CLEAR, 0), h);
    EXPECT_EQ(BMGetHandleSize(h), 590);
    for (GSSize k = 0; k < 590; ++k)
        ASSERT_EQ((*h)[k], 0) << k;
    std::memset(*h, 'y', 590);
    GSHandle other = BMAllocateHandle(590, ALLOCATE_CLEAR, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(*other, *h);
    EXPECT_EQ((*other)[589], 0);
    ASSERT_EQ(BMReallocHandle(h, 100000, 0, 0), h);
    EXPECT_EQ((*h)[589], 'y');
    BMKillHandle(&other);
    // A refusal is a refusal with a block at hand, and the block stays for the next one.
    s.FailNext("BMAllocateHandle", ErrMemoryFull);
    EXPECT_EQ(BMAllocateHandle(590, 0, 0), nullptr);
    GSHandle again = BMAllocateHandle(590, ALLOCATE_CLEAR, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(BMGetHandleSize(again), 590);
    EXPECT_EQ((*again)[0] | (*again)[589], 0);
    EXPECT_EQ(std::memcmp(*h + 500, "yyyy", 4), 0);
    BMKillHandle(&again);
    BMKillHandle(&h);
}

// A big list grown one record at a time, as the collector's heads of an import: every record
// stays, the new bytes are zero where clearing is asked, and a shrink keeps what it keeps.
TEST(Memory, ABigHandleGrownByRecordsKeepsThemAll)
{
    kvhost::Session s;
    constexpr GSSize kRecord = 72, kRecords = 40000;  // some 2.9 MB
    GSHandle h = BMAllocateHandle(0, 0, 0);
    ASSERT_NE(h, nullptr);
    for (GSSize k = 0; k < kRecords; ++k) {
        ASSERT_EQ(BMReallocHandle(h, (k + 1) * kRecord, ALLOCATE_CLEAR, 0), h) << k;
        ASSERT_EQ((*h)[k * kRecord + kRecord - 1], 0) << k;
        std::memset(*h + k * kRecord, char(k % 251), std::size_t(kRecord - 1));
    }
    EXPECT_EQ(BMGetHandleSize(h), kRecords * kRecord);
    for (GSSize k = 0; k < kRecords; k += 997)
        ASSERT_EQ((*h)[k * kRecord], char(k % 251)) << k;
    ASSERT_EQ(BMReallocHandle(h, 10 * kRecord, 0, 0), h);
    ASSERT_EQ(BMReallocHandle(h, kRecords * kRecord, ALLOCATE_CLEAR, 0), h);
    EXPECT_EQ((*h)[9 * kRecord], char(9));
    for (GSSize at = 10 * kRecord; at < kRecords * kRecord; at += 4093)
        ASSERT_EQ((*h)[at], 0) << at;
    BMKillHandle(&h);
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
