/*
 * Checks GetIconChatFactory, which looks for Common/IconChat/IconChat.xml in the folder holding
 * the program folder on every call. It returns nullptr when the file is absent and throws while
 * the file cannot be parsed. Otherwise it returns a factory that is loaded once for each program
 * folder. Surfaces are looked up by name regardless of case. The last test checks that
 * RegisterBaseSprite adds AbstractSprite to the sprite registry once, however often it runs.
 */
#include "sprites/IconChatFactory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Paths.h"
#include "sprites/EditingPropertyInterface.h"
#include "sprites/Sprites.h"
#include "tests/sprites/Pictures.h"

namespace morvek {
namespace {

// The program folder is "run" beside "Common", as the program's is beside the emoticons; the
// working folder is another one.
TEST(IconChatFactory, AbsentThenLoadedOnceAndRetriedAfterAFailure) {
    // TempFolder gives a fresh root, and ScopedProgramFolder points the program folder at run/ for
    // this scope.
    test::TempFolder root;
    std::filesystem::create_directories(root.Path() + "run");
    std::filesystem::create_directories(root.Path() + "Common/IconChat");
    platform::Paths::ScopedProgramFolder program(root.Path() + "run/");

    EXPECT_EQ(GetIconChatFactory(), nullptr);
    root.Write("Common/IconChat/IconChat.xml", "<broken>");
    // A malformed description throws, and the next call reads the file again instead of keeping
    // the failure.
    EXPECT_ANY_THROW(GetIconChatFactory());
    test::WritePng(root, "Common/IconChat/smile.png", 24, 20);
    root.Write("Common/IconChat/IconChat.xml",
               R"(<icons><surfacelist><surface name="Smile" filename="smile.png" transparent="1"/>)"
               R"(</surfacelist></icons>)");
    VIconChatFactory* factory = GetIconChatFactory();
    ASSERT_NE(factory, nullptr);
    // Loaded once: a second call returns the same factory.
    EXPECT_EQ(GetIconChatFactory(), factory);
    EXPECT_TRUE(factory->GetSurfaces().GetSurface("smile", 1, 1, false)->IsEmpty());
    // Names match regardless of case: SMILE and smile both find the Smile entry and report the
    // PNG's 24 x 20.
    EXPECT_EQ(factory->GetIconWidth("SMILE"), 24);
    EXPECT_EQ(factory->GetIcon("smile")->GetHeight(), 20);
    // An unlisted name throws EListError instead of returning null.
    EXPECT_THROW(factory->GetIcon("frown"), EListError);
    // Asked on every call.
    std::filesystem::remove(root.Path() + "Common/IconChat/IconChat.xml");
    EXPECT_EQ(GetIconChatFactory(), nullptr);
}

// Each program folder's emoticons: a factory loaded under one folder is not answered under another.
TEST(IconChatFactory, AnotherProgramFolderLoadsItsOwnDescription) {
    test::TempFolder root;
    for (const auto& [folder, width] : {std::pair<std::string, int32_t>{"a", 24}, {"b", 30}}) {
        std::filesystem::create_directories(root.Path() + folder + "/run");
        std::filesystem::create_directories(root.Path() + folder + "/Common/IconChat");
        test::WritePng(root, folder + "/Common/IconChat/smile.png", width, 20);
        root.Write(folder + "/Common/IconChat/IconChat.xml",
                   R"(<icons><surfacelist><surface name="Smile" filename="smile.png" transparent="1"/>)"
                   R"(</surfacelist></icons>)");
    }
    // Visits a, b, then a again; each folder reports its own width, so the factory for a is not
    // the one loaded for b.
    for (const auto& [folder, width] : {std::pair<std::string, int32_t>{"a", 24}, {"b", 30}, {"a", 24}}) {
        platform::Paths::ScopedProgramFolder program(root.Path() + folder + "/run/");
        VIconChatFactory* factory = GetIconChatFactory();
        ASSERT_NE(factory, nullptr) << folder;
        EXPECT_EQ(factory->GetIconWidth("smile"), width) << folder;
    }
}

TEST(SpriteReg, TheBaseSpriteIsRegisteredOnce) {
    // Called twice to show that the second call adds no record.
    RegisterBaseSprite();
    RegisterBaseSprite();
    // Other units register their classes in the same process-wide registry.
    int found = 0;
    // Records and classes are parallel lists: entry i of GetClasses is the type of record i.
    for (size_t i = 0; i < SpriteReg().GetRecords().size(); ++i) {
        const TClassRefData& record = SpriteReg().GetRecords()[i];
        if (record.ClassName != "AbstractSprite") continue;
        ++found;
        EXPECT_EQ(record.Caption, "BaseSprite");
        EXPECT_EQ(record.IconFile, "Sprite.ico");
        EXPECT_TRUE(record.HasDesignInterface);
        EXPECT_EQ(*SpriteReg().GetClasses()[i], typeid(AbstractSprite));
    }
    EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace morvek
