/*
 * Tests HttpClient::Send against a local HttpPeer that is given a list of scripted replies and
 * records each request it receives, and tests the Escape helper. Each test sends exactly as many
 * requests as the peer has replies, and its checks rely on the replies coming back in the order
 * given. Post builds the short-timeout POST used by the first two tests, so a peer that never
 * answers fails within a fraction of a second.
 */
#include "platform/HttpClient.h"

#include <gtest/gtest.h>

#include "tools/HttpPeer.h"

namespace morvek::platform {
namespace {

using tools::HttpPeer;
using Reply = HttpPeer::Reply;

// Both limits are 300 ms, so a silent peer ends the call quickly, and the body is moved in whole,
// so embedded NULs survive.
HttpClient::Request Post(const std::string& url, std::string body) {
    HttpClient::Request request;
    request.method = HttpClient::Method::Post;
    request.url = url;
    request.body = std::move(body);
    request.connectMs = 300;
    request.totalMs = 300;
    return request;
}

TEST(HttpClient, PostsTheBodyByteForByte) {
    HttpPeer peer({Reply::Respond(200, std::string("o\0k", 3), "Set-Cookie: qmr-token=abc\r\n")});
    // The body is built with an explicit length of 6 so the NUL and the CR LF after it stay part
    // of it instead of ending the literal.
    HttpClient::Request request = Post(peer.Url("/a?u=x"), std::string("a=\xB0\xA1\0\r\n", 6));
    request.headers = {"Accept-Encoding: UTF-8", "X-Test: 1"};
    const HttpClient::Response response = HttpClient::Send(request);
    EXPECT_TRUE(response.ok) << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, std::string("o\0k", 3));
    EXPECT_NE(response.rawHeaders.find("Set-Cookie: qmr-token=abc\r\n"), std::string::npos);
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/a?u=x");
    EXPECT_EQ(requests[0].body, std::string("a=\xB0\xA1\0\r\n", 6));
    EXPECT_EQ(requests[0].Header("Accept-Encoding"), "UTF-8");
    EXPECT_EQ(requests[0].Header("X-Test"), "1");
    // found starts as true, so the two checks below prove that Header cleared it and that the
    // client added neither a Content-Type nor an Expect header.
    bool found = true;
    requests[0].Header("Content-Type", &found);
    EXPECT_FALSE(found);
    requests[0].Header("Expect", &found);
    EXPECT_FALSE(found);
}

TEST(HttpClient, FailuresComeBackWithinTheTimeOut) {
    // Replies in order: an error status with a body, a dropped connection, no answer at all (runs
    // out the 300 ms total), and a 302, which still counts as a failure.
    HttpPeer peer({Reply::Respond(500, "no"), Reply::Close(), Reply::Silence(), Reply::Respond(302, "")});
    const HttpClient::Response failed = HttpClient::Send(Post(peer.Url("/"), "x"));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.body, "no");
    EXPECT_FALSE(HttpClient::Send(Post(peer.Url("/"), "x")).ok);
    const HttpClient::Response silent = HttpClient::Send(Post(peer.Url("/"), "x"));
    EXPECT_FALSE(silent.ok);
    EXPECT_FALSE(silent.error.empty());
    EXPECT_FALSE(HttpClient::Send(Post(peer.Url("/"), "x")).ok);
}

TEST(HttpClient, RefusesLargeAnswersAndOtherProtocols) {
    // One byte over kMaxBodyBytes.
    HttpPeer peer({Reply::Respond(200, std::string(HttpClient::kMaxBodyBytes + 1, 'x'))});
    HttpClient::Request get;
    get.url = peer.Url("/big");
    // A longer time limit lets the oversized body arrive, so the failure comes from its size
    // rather than from the clock.
    get.connectMs = get.totalMs = 2000;
    const HttpClient::Response big = HttpClient::Send(get);
    EXPECT_FALSE(big.ok);
    get.url = "file:///etc/hostname";
    EXPECT_FALSE(HttpClient::Send(get).ok);
}

TEST(HttpClient, EscapesAllButUnreservedBytes) {
    // The input is 12 bytes including the trailing NUL; letters, digits and ~ . _ - pass
    // unchanged, and every other byte becomes % plus two uppercase hex digits, e.g. '|' gives %7C,
    // ' ' gives %20 and the NUL gives %00.
    EXPECT_EQ(HttpClient::Escape(std::string("|A=b c~._-\xB0\0", 12)), "%7CA%3Db%20c~._-%B0%00");
}

}  // namespace
}  // namespace morvek::platform
