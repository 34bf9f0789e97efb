// HTTP read streams and timers on the host run loop, against a loopback server.
#include "Platform/Http.h"

#include "LoopbackHttpServer.h"
#include "RunLoop.h"
#include "Session.h"

#include <gtest/gtest.h>

namespace {

struct Received {
    std::vector<Platform::HttpStreamEvent> events;
    std::string body;
    bool ended = false;
};

void Client(Platform::HttpStream* s, Platform::HttpStreamEvent e, void* ctx)
{
    auto* r = static_cast<Received*>(ctx);
    r->events.push_back(e);
    if (e == Platform::kHttpBytesAvailable) {
        char buf[4];  // small reads: one chunk per event
        Int64 n = Platform::HttpStream_Read(s, buf, sizeof buf);
        if (n > 0)
            r->body.append(buf, std::size_t(n));
    }
    if (e == Platform::kHttpEndEncountered || e == Platform::kHttpErrorOccurred) {
        r->ended = true;
        Platform::HttpStream_Close(s);
    }
}

Received Fetch(const std::string& url)
{
    Received r;
    Platform::HttpStream* s = Platform::HttpStream_CreateGet(url.c_str(), true);
    EXPECT_NE(s, nullptr);
    if (!s)
        return r;
    Platform::HttpStream_SetClient(s, Client, &r);
    EXPECT_TRUE(Platform::HttpStream_Open(s));
    EXPECT_TRUE(kvhost::RunLoop::RunUntil([&] { return r.ended; }));
    return r;
}

TEST(HttpStream, DeliversOpenDataEndInOrder)
{
    kvhost::Session session;
    kvtest::LoopbackHttpServer server;
    server.Route("/v.txt", {"HTTP/1.1 200 OK", "", "hello, versions"});
    Received r = Fetch(server.Url("/v.txt"));
    EXPECT_EQ(r.body, "hello, versions");
    ASSERT_GE(r.events.size(), 3u);
    EXPECT_EQ(r.events.front(), Platform::kHttpOpenCompleted);
    EXPECT_EQ(r.events.back(), Platform::kHttpEndEncountered);
    EXPECT_EQ(kvhost::RunLoop::ActiveCount(), 0);
}

TEST(HttpStream, FollowsRedirectsAndStoresErrorPages)
{
    kvhost::Session session;
    kvtest::LoopbackHttpServer server;
    server.Route("/old", {"HTTP/1.1 302 Found", "Location: /new\r\n", ""});
    server.Route("/new", {"HTTP/1.1 200 OK", "", "moved here"});
    EXPECT_EQ(Fetch(server.Url("/old")).body, "moved here");
    Received missing = Fetch(server.Url("/nothing"));
    EXPECT_EQ(missing.body, "no such page");  // the status is not examined
    EXPECT_EQ(missing.events.back(), Platform::kHttpEndEncountered);
}

TEST(HttpStream, RefusedConnectionIsAnErrorWithoutOpen)
{
    kvhost::Session session;
    std::string url;
    {
        kvtest::LoopbackHttpServer server;  // a port that was just closed
        url = server.Url("/x");
    }
    Received r = Fetch(url);
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0], Platform::kHttpErrorOccurred);
}

TEST(HttpStream, OnlyWebSchemesAndInjectedRefusals)
{
    kvhost::Session session;
    EXPECT_EQ(Platform::HttpStream_CreateGet("file:///etc/passwd", true), nullptr);
    EXPECT_EQ(Platform::HttpStream_CreateGet("ftp://127.0.0.1/x", true), nullptr);
    EXPECT_EQ(Platform::HttpStream_CreateGet(nullptr, true), nullptr);
    session.FailNext("HttpStream_CreateGet", -1);
    EXPECT_EQ(Platform::HttpStream_CreateGet("http://127.0.0.1:1/", true), nullptr);
    Platform::HttpStream* s = Platform::HttpStream_CreateGet("http://127.0.0.1:1/", true);
    ASSERT_NE(s, nullptr);
    session.FailNext("HttpStream_Open", -1);
    EXPECT_FALSE(Platform::HttpStream_Open(s));
    Platform::HttpStream_Close(s);
    EXPECT_EQ(kvhost::RunLoop::ActiveCount(), 0);
}

TEST(Timer, FiresOnceWhenTheSessionClockPassesIt)
{
    kvhost::Session session;
    int fired = 0;
    Platform::Timer* t = Platform::Timer_Create(Platform::CurrentTime() + 60.0,
                                                [](Platform::Timer*, void* c) { ++*static_cast<int*>(c); }, &fired);
    ASSERT_NE(t, nullptr);
    kvhost::RunLoop::RunOnce(0);
    EXPECT_EQ(fired, 0);
    session.AdvanceClock(59);
    kvhost::RunLoop::RunOnce(0);
    EXPECT_EQ(fired, 0);
    session.AdvanceClock(1);
    kvhost::RunLoop::RunOnce(0);
    kvhost::RunLoop::RunOnce(0);
    EXPECT_EQ(fired, 1);
    Platform::Timer_Release(t);
    EXPECT_EQ(kvhost::RunLoop::ActiveCount(), 0);
}

TEST(LaunchURL, IsRecordedNotOpened)
{
    kvhost::Session session;
    EXPECT_TRUE(Platform::LaunchURL("https://example.invalid/update"));
    ASSERT_EQ(kvhost::RunLoop::LaunchedURLs().size(), 1u);
    EXPECT_EQ(kvhost::RunLoop::LaunchedURLs()[0], "https://example.invalid/update");
    session.FailNext("LaunchURL", -1);
    EXPECT_FALSE(Platform::LaunchURL("https://example.invalid/"));
}

}  // namespace
