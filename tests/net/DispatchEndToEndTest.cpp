#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/net/CommTestSupport.h"
#include "tests/support/StandInDocument.h"
#include "tools/GameServer.h"

namespace morvek {
namespace {

// The file is read whole in binary; a missing file yields an empty string, which the test asserts
// against before it starts a server.
std::string DispatchScript(const std::string& name) {
    std::ifstream in(std::string(MORVEK_NET_SCRIPTS) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Burst {
    std::vector<std::string> First;
    bool Done = false;
    void Handle(const std::vector<std::string>& fields, uint32_t) {
        // An empty field list records "?" instead of indexing fields[0], so a bad frame shows up
        // in the order check rather than crashing.
        First.push_back(fields.empty() ? "?" : fields[0]);
        EXPECT_EQ(fields.size(), 2u);
    }
    void Finish(const std::vector<std::string>&, uint32_t) { Done = true; }
};

class DispatchEndToEndTest : public test::CommTest {};

TEST_F(DispatchEndToEndTest, FramesInOneWriteAndSplitOnesAreHandledInOrder) {
    const std::string script = DispatchScript("dispatch-burst.script");
    ASSERT_FALSE(script.empty());
    tools::GameServer server(script);
    test::StandInDocument document("127.0.0.1", server.Port());
    Burst burst;
    document.Dispatcher.RegisterHandler("[s_Burst]", TDisposeProc::Of<&Burst::Handle>(&burst));
    document.Dispatcher.RegisterHandler("[s_Done]", TDisposeProc::Of<&Burst::Finish>(&burst));
    document.Start();
    ASSERT_TRUE(PumpUntil([&] { return burst.Done; }));
    EXPECT_EQ(document.Events, std::vector<std::string>{"Connected"});
    std::vector<std::string> expected;
    for (int i = 0; i < 210; ++i) expected.push_back(std::to_string(i));
    EXPECT_EQ(burst.First, expected);
    // 210 burst frames plus the closing "[s_Done]".
    EXPECT_EQ(document.Frames, 211u);
    EXPECT_EQ(document.Dispatcher.GetLockCount(), 0);
    EXPECT_EQ(document.Dispatcher.GetQueueLength(), 0u);
    EXPECT_TRUE(server.Flags().empty());
}

}  // namespace
}  // namespace morvek
