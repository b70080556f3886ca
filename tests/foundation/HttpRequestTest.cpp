/*
 * Tests Format, which fills %d, %u, %x, %s and %f from typed arguments and throws EConvertError on
 * any mismatch. It also tests ThttpRequest::Post against a local tools::HttpPeer that sends
 * scripted replies and records each request. Post builds its URL through Format and returns true
 * with the body only on success.
 */
#include "foundation/httpRequest.h"

#include <gtest/gtest.h>

#include "foundation/Convert.h"
#include "foundation/Format.h"
#include "tools/HttpPeer.h"
#include "tools/LoopbackListener.h"

namespace morvek {
namespace {

using tools::HttpPeer;
using Reply = HttpPeer::Reply;

TEST(Format, TheFourSpecifiers) {
    EXPECT_EQ(Format("http://127.0.0.1:%d/a?u=%s&p=%%", {8080, "x"}), "http://127.0.0.1:8080/a?u=x&p=%");
    // %u shows -1 as its 32-bit unsigned value, %x writes uppercase digits, and %d prints an
    // unsigned argument without wrapping.
    EXPECT_EQ(Format("%u %x %d", {-1, 255, uint32_t{4000000000}}), "4294967295 FF 4000000000");
    // Arguments left over are ignored.
    EXPECT_EQ(Format("plain", {1}), "plain");
    EXPECT_EQ(Format("%3.1ffps", {60.0}), "60.0fps");
    // Width and precision apply to %f and %d, and %f without a precision shows two decimals.
    EXPECT_EQ(Format("%3.1ffps|%f|%5d", {2.25, 1.0 / 3, 42}), "2.2fps|0.33|   42");
    EXPECT_THROW(Format("%f", {1}), EConvertError);
    EXPECT_THROW(Format("%d", {1.5}), EConvertError);
    // Too few arguments, an unknown specifier and a lone % all throw.
    for (const char* pattern : {"%s", "%d %d", "%q", "%"}) EXPECT_THROW(Format(pattern, {1}), EConvertError) << pattern;
    EXPECT_THROW(Format("%d", {"text"}), EConvertError);
}

// Short time-outs keep the failing cases quick.
ThttpRequest QuickRequest() {
    ThttpRequest request;
    request.ConnectTimeoutMs = 300;
    request.TotalTimeoutMs = 300;
    return request;
}

TEST(ThttpRequest, PostsAndReturnsTheAnswer) {
    HttpPeer peer({Reply::Respond(200, "ok", "Set-Cookie: qmr-token=t1\r\n")});
    // The answer comes: the time-outs only end a hung test, however slow the machine.
    ThttpRequest request;
    request.ConnectTimeoutMs = 60000;
    request.TotalTimeoutMs = 60000;
    request.RequestHeaders = {"X-Extra: 1"};
    std::string response;
    EXPECT_TRUE(request.Post(response, "http://127.0.0.1:%d/a?u=%s", "{\"a\":1}", {peer.Port(), "x"}));
    EXPECT_EQ(response, "ok");
    EXPECT_NE(request.LastResponseHeaders().find("qmr-token=t1"), std::string::npos);
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/a?u=x");
    EXPECT_EQ(requests[0].body, "{\"a\":1}");
    EXPECT_EQ(requests[0].Header("Content-Encoding"), "utf-8");
    EXPECT_EQ(requests[0].Header("X-Extra"), "1");
    bool found = true;
    // The second argument reports whether the header was present at all.
    requests[0].Header("Cache-Control", &found);
    EXPECT_FALSE(found);
}

TEST(ThttpRequest, EveryFailureIsFalseWithAnEmptyAnswer) {
    int closedPort = 0;
    {
        tools::LoopbackListener listener;
        closedPort = listener.Port();
    }
    // The peer answers the first request with status 500 and leaves the second unanswered until
    // the time-out.
    HttpPeer peer({Reply::Respond(500, "error page"), Reply::Silence()});
    ThttpRequest request = QuickRequest();
    std::string response = "stale";
    EXPECT_FALSE(request.Post(response, "http://127.0.0.1:%d/", "", {closedPort}));
    EXPECT_EQ(response, "");
    response = "stale";
    EXPECT_FALSE(request.Post(response, peer.Url("/"), ""));
    EXPECT_EQ(response, "");
    EXPECT_FALSE(request.Post(response, peer.Url("/"), ""));
    // A URL pattern that does not fit its arguments also makes Post return false rather than
    // throw.
    EXPECT_FALSE(request.Post(response, "http://127.0.0.1:%s/", "", {1}));
}

}  // namespace
}  // namespace morvek
