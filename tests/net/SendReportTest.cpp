#include "net/UnitSendReport.h"

#include <gtest/gtest.h>

#include "tools/HttpPeer.h"

namespace morvek {
namespace {

using tools::HttpPeer;
using Reply = HttpPeer::Reply;

// Where the peer answers, the time-outs only end a hung test, however slow the machine.
constexpr long kAnsweredMs = 60000;

TEST(PostReport, PostsTheFormFields) {
    HttpPeer peer({Reply::Respond(200, "stored"), Reply::Respond(200, "")});
    EXPECT_EQ(PostReport(peer.Url("/clientLog/clientLog.php"), "6259372650", "|A=M \xB0\xA1", kAnsweredMs, kAnsweredMs),
              "stored");
    PostReport(peer.Url("/clientLog/clientLog.php"), "", "x&y", kAnsweredMs, kAnsweredMs);
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/clientLog/clientLog.php");
    EXPECT_EQ(requests[0].body, "password=6259372650&msg=%7CA%3DM%20%B0%A1");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[1].body, "msg=x%26y");
}

TEST(PostReport, AFailureRaises) {
    HttpPeer peer({Reply::Respond(500, ""), Reply::Silence()});
    EXPECT_THROW(PostReport(peer.Url("/"), "p", "m", kAnsweredMs, kAnsweredMs), EReportError);
    // The silent peer is waited for briefly.
    EXPECT_THROW(PostReport(peer.Url("/"), "p", "m", 300, 300), EReportError);
}

}  // namespace
}  // namespace morvek
