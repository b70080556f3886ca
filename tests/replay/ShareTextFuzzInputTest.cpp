#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "replay/ReplayFile.h"
#include "tests/fuzz/ShareTextRepair.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

// The share-text fuzz target's regression input: one game's record and digest lines over another
// game's body, as a fuzzer's crossover leaves them. As pasted it is refused at the digest check, so
// the importer's decoding is never reached; with the target's repair the body decodes, unzips and
// is imported as that other game's log.
TEST(ShareTextFuzzInput, ARepairedBodyOfAnotherGameDecodesAndIsImported) {
    std::ifstream in(std::string(MORVEK_FUZZ_REGRESSIONS) + "/sharetext/body-of-another-game.txt", std::ios::binary);
    const std::string input{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(input.size(), 400u);
    const bool strict = (input[0] & 1) != 0;
    const std::string text = input.substr(1);
    test::TempFolder folder;
    TReplayFile pasted("MORVEK", folder.Path() + "pasted.rpy", 5, 0, [](uint32_t) {});
    EXPECT_FALSE(pasted.ImportShareText(text, strict));

    TReplayFile repaired("MORVEK", folder.Path() + "repaired.rpy", 5, 0, [](uint32_t) {});
    ASSERT_TRUE(repaired.ImportShareText(test::RepairShareText(text), strict));
    ASSERT_TRUE(repaired.LoadIndex());
    ASSERT_EQ(repaired.EntryCount(), 1);
    std::string log;
    ASSERT_TRUE(repaired.ReadEntryData(0, log));
    EXPECT_EQ(log.rfind("2013-05-05 08:10:10 Received: [sg_Fan_Pai]r{/#13/}13\r\n", 0), 0u) << log.substr(0, 80);
    // A text that was right already stays right.
    EXPECT_EQ(test::RepairShareText(test::RepairShareText(text)), test::RepairShareText(text));
}

}  // namespace
}  // namespace morvek
