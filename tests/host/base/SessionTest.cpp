// Sessions: isolation, fault injection, determinism.
#include "Session.h"

#include "API/HostErrors.h"
#include "GS/GSMemory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Counter {
    int value = 0;
};

TEST(Session, TwoSessionsShareNoState)
{
    std::filesystem::path firstRoot;
    {
        kvhost::Session s;
        s.State<Counter>().value = 7;
        s.GetJournal().Record("x");
        s.FailNext("BMAllocateHandle", ErrMemoryFull);
        firstRoot = s.Root();
        std::ofstream(firstRoot / "left.txt") << "data";
    }
    EXPECT_FALSE(std::filesystem::exists(firstRoot));
    kvhost::Session s;
    EXPECT_EQ(s.State<Counter>().value, 0);
    EXPECT_TRUE(s.GetJournal().Entries().empty());
    GSHandle h = BMAllocateHandle(8, 0, 0);  // the first session's failure is gone
    EXPECT_NE(h, nullptr);
    BMKillHandle(&h);
    EXPECT_NE(s.Root(), firstRoot);
}

TEST(Session, GuidsAreDeterministicPerSeed)
{
    UInt8 a[16], b[16], c[16];
    {
        kvhost::Session s;
        s.NextGuidBytes(a);
        s.NextGuidBytes(c);
    }
    kvhost::Session s;
    s.NextGuidBytes(b);
    EXPECT_EQ(0, memcmp(a, b, 16));
    EXPECT_NE(0, memcmp(a, c, 16));
}

// The GUIDs are the seeded 64-bit generator's draws, two a GUID, first byte highest, with the
// version 4 bits set; the word form and the byte form give the same GUIDs, and both draw past
// a GUID the session holds.
TEST(Session, GuidWordsAndBytesFollowTheSeededDraws)
{
    kvhost::SessionOptions o;
    o.guidSeed = 977;
    std::mt19937_64 draws(o.guidSeed);
    std::vector<std::array<UInt8, 16>> want(4);
    for (auto& g : want) {
        for (int half = 0; half < 2; ++half) {
            const UInt64 w = draws();
            for (int i = 0; i < 8; ++i)
                g[std::size_t(8 * half + i)] = UInt8(w >> (56 - 8 * i));
        }
        g[6] = UInt8((g[6] & 0x0F) | 0x40);
        g[8] = UInt8((g[8] & 0x3F) | 0x80);
    }
    auto word = [](const std::array<UInt8, 16>& g, int half) {
        UInt64 w = 0;
        for (int i = 0; i < 8; ++i)
            w = (w << 8) | g[std::size_t(8 * half + i)];
        return w;
    };
    {
        kvhost::Session s(o);
        for (std::size_t k = 0; k < want.size(); ++k) {
            SCOPED_TRACE(k);
            if (k % 2 == 0) {
                std::array<UInt8, 16> got{};
                s.NextGuidBytes(got.data());
                EXPECT_EQ(got, want[k]);
            } else {
                UInt64 hi = 0, lo = 0;
                s.NextGuid(hi, lo);
                EXPECT_EQ(hi, word(want[k], 0));
                EXPECT_EQ(lo, word(want[k], 1));
            }
        }
    }
    kvhost::Session s(o);
    s.HoldGuid(want[0].data());
    s.HoldGuid(want[2].data());
    UInt64 hi = 0, lo = 0;
    s.NextGuid(hi, lo);
    EXPECT_EQ(hi, word(want[1], 0));
    EXPECT_EQ(lo, word(want[1], 1));
    std::array<UInt8, 16> got{};
    s.NextGuidBytes(got.data());
    EXPECT_EQ(got, want[3]);
}

// Looking at the GUID to come changes no draw: it is the next one handed out, unless the
// session holds it by then, when the one after it is.
TEST(Session, TheUpcomingGuidIsTheNextDrawnUnlessHeldByThen)
{
    kvhost::SessionOptions o;
    o.guidSeed = 4242;
    std::vector<std::pair<UInt64, UInt64>> plain(6);
    {
        kvhost::Session s(o);
        for (auto& [hi, lo] : plain)
            s.NextGuid(hi, lo);
    }
    kvhost::Session s(o);
    UInt64 hi = 0, lo = 0, upHi = 0, upLo = 0;
    s.UpcomingGuid(upHi, upLo);
    s.UpcomingGuid(upHi, upLo);  // asked twice, drawn once
    EXPECT_EQ(std::make_pair(upHi, upLo), plain[0]);
    s.NextGuid(hi, lo);
    EXPECT_EQ(std::make_pair(hi, lo), plain[0]);
    s.UpcomingGuid(upHi, upLo);
    EXPECT_EQ(std::make_pair(upHi, upLo), plain[1]);
    UInt8 held[16];
    for (int i = 0; i < 8; ++i) {
        held[i] = UInt8(upHi >> (56 - 8 * i));
        held[8 + i] = UInt8(upLo >> (56 - 8 * i));
    }
    s.HoldGuid(held);
    s.NextGuid(hi, lo);
    EXPECT_EQ(std::make_pair(hi, lo), plain[2]);
    for (std::size_t k = 3; k < plain.size(); ++k) {
        SCOPED_TRACE(k);
        UInt8 bytes[16];
        s.NextGuidBytes(bytes);
        UInt64 h = 0, l = 0;
        for (int i = 0; i < 8; ++i) {
            h = (h << 8) | bytes[i];
            l = (l << 8) | bytes[8 + i];
        }
        EXPECT_EQ(std::make_pair(h, l), plain[k]);
    }
}

TEST(Session, TheCGeneratorIsSeededPerSession)
{
    auto draws = [](kvhost::SessionOptions o) {
        kvhost::Session s(std::move(o));
        std::vector<int> out;
        for (int i = 0; i < 4; ++i)
            out.push_back(std::rand());
        return out;
    };
    const std::vector<int> first = draws({});
    std::rand();  // whatever ran between the sessions
    EXPECT_EQ(draws({}), first);
    kvhost::SessionOptions other;
    other.randSeed = 12345;
    EXPECT_NE(draws(other), first);
}

TEST(Session, FailNextSkipsThenFailsOnce)
{
    kvhost::Session s;
    s.FailNext("BMAllocatePtr", ErrMemoryFull, 1);
    GSPtr p1 = BMAllocatePtr(4, 0, 0);
    GSPtr p2 = BMAllocatePtr(4, 0, 0);
    GSPtr p3 = BMAllocatePtr(4, 0, 0);
    EXPECT_NE(p1, nullptr);
    EXPECT_EQ(p2, nullptr);
    EXPECT_NE(p3, nullptr);
    BMKillPtr(&p1);
    BMKillPtr(&p3);
    EXPECT_EQ(s.GetJournal().Count("BMAllocatePtr"), 1u);
}

TEST(Session, WildcardFailureHitsAnyService)
{
    kvhost::Session s;
    s.FailNext("*", ErrMemoryFull);
    EXPECT_EQ(BMAllocateHandle(4, 0, 0), nullptr);
    GSHandle h = BMAllocateHandle(4, 0, 0);
    EXPECT_NE(h, nullptr);
    BMKillHandle(&h);
}

// A service asks for its failure only while one is armed or calls are recorded: arming,
// spending, clearing and recording in any order must leave each failure where it was put.
TEST(Session, ArmedFailuresAndRecordedCallsOutlastEachOther)
{
    kvhost::Session s;
    std::vector<GSHandle> handles;
    auto handle = [&] {
        GSHandle h = BMAllocateHandle(4, 0, 0);
        if (h)
            handles.push_back(h);
        return h != nullptr;
    };
    s.RecordCalls(true);
    s.FailNext("BMAllocatePtr", ErrMemoryFull);
    s.FailNext("BMAllocateHandle", ErrMemoryFull, 1);
    EXPECT_EQ(BMAllocatePtr(4, 0, 0), nullptr);  // spent; the handle's failure stays armed
    EXPECT_TRUE(handle());
    EXPECT_FALSE(handle());
    EXPECT_TRUE(handle());
    EXPECT_EQ(s.CalledServices(), (std::vector<std::string>{"BMAllocatePtr", "BMAllocateHandle"}));

    // Recording off with a failure armed: the failure still comes.
    s.FailNext("BMAllocateHandle", ErrMemoryFull);
    s.RecordCalls(false);
    EXPECT_FALSE(handle());
    EXPECT_TRUE(handle());

    // Cleared failures with recording on: calls are still recorded, nothing is refused.
    s.FailNext("BMAllocateHandle", ErrMemoryFull);
    s.RecordCalls(true);
    s.ClearFailures();
    EXPECT_TRUE(handle());
    EXPECT_EQ(s.CalledServices(), (std::vector<std::string>{"BMAllocateHandle"}));

    // Armed again after all was quiet.
    s.RecordCalls(false);
    EXPECT_TRUE(handle());
    s.FailNext("*", ErrMemoryFull);
    EXPECT_FALSE(handle());
    EXPECT_TRUE(handle());
    EXPECT_EQ(s.GetJournal().Count("BMAllocateHandle"), 3u);
    for (GSHandle& h : handles)
        BMKillHandle(&h);
}

TEST(Session, ClockMovesOnlyWhenAsked)
{
    kvhost::Session s;
    const Int64 t = s.Now();
    EXPECT_EQ(s.Now(), t);
    s.AdvanceClock(86400);
    EXPECT_EQ(s.Now(), t + 86400);
}

}  // namespace
