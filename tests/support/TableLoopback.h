#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/FakeClock.h"
#include "tests/net/CommTestSupport.h"
#include "tests/support/SettleNetwork.h"
#include "tests/support/StandInDocument.h"
#include "tests/support/TempFolder.h"
#include "tools/GameServer.h"

namespace morvek::test {

// A script of the table's tests (tests/table/scripts).
inline std::string TableScript(const std::string& name) {
    std::ifstream in(std::string(MORVEK_TABLE_SCRIPTS) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A table protocol over the wire: a scripted server, the smallest document on its connection with
// its dispatcher on a fake clock, the working folder a temporary one (where an error log would
// go). Open, register the tables on the document's dispatcher, Connect, send, wait for the calls,
// Finish.
class TableLoopbackTest : public CommTest {
protected:
    TableLoopbackTest() : old_(std::filesystem::current_path()) { std::filesystem::current_path(folder.Path()); }
    ~TableLoopbackTest() override {
        document.reset();
        std::filesystem::current_path(old_);
    }

    void Open(const std::string& script) {
        server = std::make_unique<tools::GameServer>(TableScript(script), std::chrono::minutes(2), nullptr,
                                                     tools::GameServer::Pauses::Released);
        document = std::make_unique<StandInDocument>("127.0.0.1", server->Port(), clock);
    }
    // The connect: nothing but Connected told.
    void Connect() {
        document->Start();
        ASSERT_TRUE(PumpUntil([&] { return !document->Events.empty(); }));
        ASSERT_EQ(document->Events, std::vector<std::string>{"Connected"});
    }
    // Until nothing is in flight between the loop, the connection and the server.
    bool Settle() { return SettleNetwork(loop, {server.get()}); }
    // The connection closed: the script played to its end without a flag, no error logged.
    void Finish() {
        document->Manager.Disconnect();
        server->Wait();
        EXPECT_TRUE(server->Flags().empty()) << server->Flags().front();
        EXPECT_FALSE(folder.Exists("cError.log"));
    }

    TempFolder folder;
    platform::FakeClock clock;
    std::unique_ptr<tools::GameServer> server;
    std::unique_ptr<StandInDocument> document;

private:
    std::filesystem::path old_;
};

}  // namespace morvek::test
