#include "sprites/SurfaceList.h"

#include <gtest/gtest.h>

#include "foundation/Exception.h"
#include "tests/sprites/Pictures.h"

namespace morvek {
namespace {

class SurfaceListTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    std::string file = test::WritePng(folder, "bg.png", 20, 10);
};

TEST_F(SurfaceListTest, AddLoadsAtOnceUnlessLazyAndFindsAnyCase) {
    VSurfaceList eager(GetGraphicFactory(), false);
    VSurfaceList lazy(GetGraphicFactory(), true);
    for (VSurfaceList* list : {&eager, &lazy}) {
        AbstractSurface* surface = list->AddSurface("BG", file, true, false);
        EXPECT_EQ(surface->IsEmpty(), list->IsLazy());
        EXPECT_TRUE(surface->IsTransparent());
        EXPECT_FALSE(surface->Scalable);
        EXPECT_EQ(surface->FileName, file);
        EXPECT_EQ(list->IndexOf("bg"), 0);
        EXPECT_EQ(list->Find("Bg"), surface);
        EXPECT_EQ(list->GetSurface("bG", 1, 1, false), surface);
        EXPECT_EQ(surface->IsEmpty(), list->IsLazy());
        EXPECT_EQ(list->GetSurface("bg"), surface);  // loads when empty
        EXPECT_EQ(surface->GetWidth(), 20);
    }
    AbstractSurface* alias = lazy.AddAliasSurface("Two", file, "Second", false, true);
    EXPECT_EQ(alias->GetName(), "Two");
    EXPECT_EQ(alias->AliasName, "Second");
}

TEST_F(SurfaceListTest, UnknownNamesAndMissingPictures) {
    VSurfaceList list(GetGraphicFactory(), false);
    VBitmapClipList clips;
    try {
        list.GetSurface("none");
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (-1)");
    }
    EXPECT_THROW(clips.GetClip("none"), EListError);
    EXPECT_THROW(list.GetItem(0), EListError);
    // A picture that does not load adds nothing to an eager list.
    EXPECT_ANY_THROW(list.AddSurface("gone", folder.Path() + "gone.png", false, false));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Exists("gone"));
}

TEST_F(SurfaceListTest, RenamingReKeysTheEntry) {
    VSurfaceList list(GetGraphicFactory(), true);
    AbstractSurface* a = list.AddSurface("a", file, false, false);
    AbstractSurface* b = list.AddSurface("b", file, false, false);
    a->SetName("MiXeD");
    EXPECT_EQ(list.GetSurface("mixed", 1, 1, false), a);
    EXPECT_FALSE(list.Exists("a"));
    // b takes a's name, then moves on: a's old name is no longer listed.
    b->SetName("MiXeD");
    EXPECT_EQ(list.Find("mixed"), b);
    b->SetName("c");
    try {
        a->SetName("d");
        ADD_FAILURE();
    } catch (const EFindException& e) {
        EXPECT_EQ(e.Message(), "can not find obj named: MiXeD");
    }
    EXPECT_EQ(list.Find("c"), b);
}

TEST_F(SurfaceListTest, ANameListedTwiceStaysWithTheFirst) {
    VSurfaceList list(GetGraphicFactory(), true);
    AbstractSurface* first = list.AddSurface("same", file, false, false);
    AbstractSurface* second = list.AddSurface("SAME", file, false, false);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Find("same"), first);
    // Renaming the second leaves the first its name.
    second->SetName("other");
    EXPECT_EQ(list.Find("same"), first);
    EXPECT_EQ(list.Find("other"), second);
}

TEST_F(SurfaceListTest, TruncateFreesTheLaterObjectsAndTheirNames) {
    VSurfaceList list(GetGraphicFactory(), true);
    VBitmapClipList clips;
    list.AddSurface("keep", file, false, false);
    clips.AddClip("kept", 1, 1, list.Surface(0));
    list.AddSurface("new1", file, false, false);
    list.AddSurface("keep", file, false, false);  // a duplicate added later
    clips.AddClip("new", 2, 2, list.Surface(1));
    // What the objects that go hold on the heap goes with them (the leak check sees any left).
    ASSERT_NE(clips.GetClip("new")->GetFrame(3), nullptr);
    EXPECT_EQ(list.GetSurface("new1")->GetWidth(), 20);
    clips.TruncateTo(1);
    list.TruncateTo(1);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(clips.Count(), 1);
    EXPECT_FALSE(list.Exists("new1"));
    EXPECT_EQ(list.IndexOf("keep"), 0);
    EXPECT_FALSE(clips.Exists("new"));
    EXPECT_EQ(clips.GetClip("KEPT")->GetSurface(), list.Surface(0));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Exists("keep"));
}

// Enough names to grow the name table several times and crowd it, then every third renamed and
// the later half cut: each name still listed is found at its object, each gone one is not.
TEST_F(SurfaceListTest, ManyNamesRenamedAndCutStayFoundWhereTheyAre) {
    constexpr int kCount = 1500;
    VBitmapClipList clips;
    for (int i = 0; i < kCount; ++i) clips.AddClip("Clip" + std::to_string(i), 1, 1, nullptr);
    for (int i = 0; i < kCount; i += 3) clips.Clip(i)->SetName("moved" + std::to_string(i));
    const auto expectListed = [&clips](int count) {
        for (int i = 0; i < kCount; ++i) {
            const std::string name = (i % 3 == 0 ? "MOVED" : "clip") + std::to_string(i);
            const std::string old = "CLIP" + std::to_string(i);
            ASSERT_EQ(clips.IndexOf(name), i < count ? i : -1) << name;
            ASSERT_EQ(clips.IndexOf(old), i % 3 != 0 && i < count ? i : -1) << old;
        }
    };
    expectListed(kCount);
    clips.TruncateTo(kCount / 2 + 1);
    expectListed(kCount / 2 + 1);
    // Names freed by the cut can be taken again, by new objects and by renames.
    clips.AddClip("clip" + std::to_string(kCount - 1), 1, 1, nullptr);
    clips.Clip(1)->SetName("Clip" + std::to_string(kCount - 2));
    EXPECT_EQ(clips.IndexOf("CLIP" + std::to_string(kCount - 1)), kCount / 2 + 1);
    EXPECT_EQ(clips.IndexOf("clip" + std::to_string(kCount - 2)), 1);
    EXPECT_EQ(clips.IndexOf("clip1"), -1);
}

}  // namespace
}  // namespace morvek
