/*
 * Tests the XML description loader, which reads surface lists, bitmap clip lists and nested sprite
 * trees into a surface list, a clip list and either an engine or the loader itself, matching
 * element names in any case. The fixture writes two PNGs into a temporary folder, and each test
 * writes its description beside them so that relative file names resolve there. The failure tests
 * check two things: a throw at any point leaves every list as it was before the load, and each
 * kind of failure raises its own exception type and message. Further tests cover the order in
 * which file names are resolved, reading a description from a mounted package, and the game
 * resource object that either owns or borrows its engine.
 */
#include "sprites/xmlCreateFactory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/Convert.h"
#include "foundation/VirtualFileSystem.h"
#include "platform/Paths.h"
#include "platform/Xml.h"
#include "sprites/GameBase.h"
#include "sprites/Sprites.h"
#include "tests/sprites/Pictures.h"
#include "tools/PackageBuilder.h"

namespace morvek {
namespace {

// A class that descriptions may name while a test registers it.
class TestXmlSprite : public AbstractSprite {
public:
    // The creator registered under a class name, so that a description's sprite type can build a
    // TestXmlSprite.
    static std::unique_ptr<AbstractSprite> Make() { return std::make_unique<TestXmlSprite>(); }
};

// Registers TestXmlSprite under the given name for this object's lifetime and unregisters it on
// destruction, so no registration outlives the test that made it.
struct ScopedClass {
    explicit ScopedClass(const std::string& name) : name(name) { RegisterClass(name, &TestXmlSprite::Make); }
    ~ScopedClass() { UnregisterClass(name); }
    std::string name;
};

class XmlFactoryTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    VSurfaceList surfaces{GetGraphicFactory(), true};
    VBitmapClipList clips;
    VSpriteEngine engine;

    // bg.png is 200 by 100, so a clip of 2 rows and 4 columns on it has frames 50 wide; pic.png is
    // 40 by 40.
    XmlFactoryTest() {
        test::WritePng(folder, "bg.png", 200, 100);
        test::WritePng(folder, "pic.png", 40, 40);
    }
    // Returns the written file's path, so the loader takes the temporary folder as the
    // description's folder.
    std::string Xml(const std::string& text, const std::string& name = "ui.xml") { return folder.Write(name, text); }
    // Each load uses a fresh factory bound to the fixture's engine, so sprites go to the engine,
    // while the lists carry state over from one load to the next.
    void Load(const std::string& text) { VXmlFactory(surfaces, &engine, clips).LoadFile(Xml(text)); }
};

// Element and attribute names match in any case, and any element inside BitmapClipList is read as
// a clip. Unknown elements and comments inside the lists are skipped, and a list is found even
// when it is nested inside another element such as x.
TEST_F(XmlFactoryTest, SurfacesAndClipsInAnyCase) {
    Load(R"(<UI><SurfaceList><Surface Name="BG" FileName="bg.png" Transparent="true"/>)"
         R"(<SURFACE name="two" filename="pic.png" transparent="0" autoscale="False" aliasname="Second"/>)"
         R"(<other name="ignored"/></SurfaceList>)"
         R"(<x><BitmapClipList><clip name="Cards" surface="bg" rows="2" cols="4"/><!-- note -->)"
         R"(<anything Name="one" Surface="TWO" Rows="1" Cols="1"/></BitmapClipList></x></UI>)");
    // Only two surfaces are made: the element named "other" inside the surface list adds nothing.
    ASSERT_EQ(surfaces.Count(), 2);
    AbstractSurface* bg = surfaces.GetSurface("bg", 1, 1, false);
    EXPECT_EQ(surfaces.GetSurface("BG", 1, 1, false), bg);
    EXPECT_TRUE(bg->IsTransparent());
    // With no autoscale attribute the surface is scalable.
    EXPECT_TRUE(bg->Scalable);
    EXPECT_EQ(bg->FileName, folder.Path() + "bg.png");
    AbstractSurface* two = surfaces.GetSurface("two", 1, 1, false);
    EXPECT_FALSE(two->IsTransparent());
    EXPECT_FALSE(two->Scalable);
    EXPECT_EQ(two->GetName(), "two");
    EXPECT_EQ(two->AliasName, "Second");
    ASSERT_EQ(clips.Count(), 2);
    VBitmapClip* cards = clips.GetClip("cards");
    EXPECT_EQ(cards->GetSurface(), bg);
    // Nothing is decoded by the load: the lazy surface waits for the clip's first measure.
    EXPECT_TRUE(bg->IsEmpty());
    // 200 pixels across 4 columns gives frames 50 wide, and measuring them is what decodes the
    // surface.
    EXPECT_EQ(cards->GetFrameWidth(), 50);
    EXPECT_FALSE(bg->IsEmpty());
    EXPECT_EQ(clips.GetClip("ONE")->GetSurface(), two);
}

// The first load leaves "kept" as the only surface. Each case appends a failing body after a good
// prefix that would add the surface "new" and a sprite, so the checks show that the good part is
// undone as well.
TEST_F(XmlFactoryTest, AnyFailureOnTheWayLeavesTheListsAsTheyWere) {
    Load(R"(<ui><surfacelist><surface name="kept" filename="pic.png" transparent="1"/></surfacelist></ui>)");
    ScopedClass registered("TestXmlSprite");
    const std::string good = R"(<surfacelist><surface name="new" filename="bg.png" transparent="1"/></surfacelist>)"
                             R"(<spriteengine><sprite type="TestXmlSprite"/></spriteengine>)";
    struct Case {
        const char* what;
        std::string body;
    };
    // Each case fails in a different step: reading an attribute, converting a value, checking a
    // range, looking up a surface, finding a class, or resolving a reference in an attribute list.
    const Case cases[] = {
        {"no transparent", R"(<surfacelist><surface name="s" filename="pic.png"/></surfacelist>)"},
        {"bad Boolean", R"(<surfacelist><surface name="s" filename="pic.png" transparent="yes"/></surfacelist>)"},
        {"bad autoscale",
         R"(<surfacelist><surface name="s" filename="a" transparent="1" autoscale="2x"/></surfacelist>)"},
        {"no name", R"(<surfacelist><surface filename="pic.png" transparent="1"/></surfacelist>)"},
        {"clip of a missing surface",
         R"(<bitmapcliplist><c name="c" surface="gone" rows="1" cols="1"/></bitmapcliplist>)"},
        {"rows not a number", R"(<bitmapcliplist><c name="c" surface="kept" rows="two" cols="1"/></bitmapcliplist>)"},
        {"no cols", R"(<bitmapcliplist><c name="c" surface="kept" rows="1"/></bitmapcliplist>)"},
        {"zero rows", R"(<bitmapcliplist><c name="c" surface="kept" rows="0" cols="1"/></bitmapcliplist>)"},
        {"too many frames", R"(<bitmapcliplist><c name="c" surface="kept" rows="1000" cols="1000"/></bitmapcliplist>)"},
        {"unknown class", R"(<spriteengine><sprite type="VButtonSprite"/></spriteengine>)"},
        {"nested unknown class",
         R"(<spriteengine><sprite type="TestXmlSprite"><sprite type="Nope"/></sprite></spriteengine>)"},
        {"surface reference", R"(<panel image="(surface)gone"/>)"},
        {"clip reference", R"(<panel image="(bitmapclip)gone"/>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_ANY_THROW(Load("<ui>" + good + c.body + "</ui>"));
        // Only "kept", from the earlier successful load, survives each failed load.
        EXPECT_EQ(surfaces.Count(), 1);
        EXPECT_FALSE(surfaces.Exists("new"));
        EXPECT_EQ(clips.Count(), 0);
        EXPECT_EQ(engine.GetSprites().Count(), 0);
    }
}

TEST_F(XmlFactoryTest, FailuresRaiseTheirOwnErrors) {
    // Maps the thrown exception to a prefix naming its type, catching the most specific types
    // before the base Exception; "none" means nothing was thrown.
    const auto message = [&](const std::string& text) -> std::string {
        try {
            Load(text);
        } catch (const EConvertError& e) {
            return "EConvertError: " + e.Message();
        } catch (const EListError& e) {
            return "EListError: " + e.Message();
        } catch (const EClassNotFound& e) {
            return "EClassNotFound: " + e.Message();
        } catch (const platform::XmlError& e) {
            return std::string("XmlError: ") + e.what();
        } catch (const Exception& e) {
            return "Exception: " + e.Message();
        }
        return "none";
    };
    EXPECT_EQ(message(R"(<a><surfacelist><surface name="s" filename="f"/></surfacelist></a>)"),
              "EConvertError: Element \"surface\" has no attribute \"transparent\"");
    EXPECT_EQ(message(R"(<a><surfacelist><surface name="s" filename="f" transparent="maybe"/></surfacelist></a>)"),
              "EConvertError: 'maybe' is not a valid boolean value");
    // A clip that names a missing surface fails with the list's out-of-bounds error, reporting the
    // index -1 from the failed lookup.
    EXPECT_EQ(message(R"(<a><bitmapcliplist><c name="c" surface="none" rows="1" cols="1"/></bitmapcliplist></a>)"),
              "EListError: List index out of bounds (-1)");
    EXPECT_EQ(message(R"(<spriteengine><sprite type="VButtonSprite"/></spriteengine>)"),
              "EClassNotFound: Class VButtonSprite not found");
    EXPECT_EQ(message("<a><b></a>"), "XmlError: XML parse error: Start-end tags mismatch at offset 8");
    std::string deep;
    // 300 nested elements go past the limit of 256 named in the message, and the plain document
    // fails before any list is read.
    for (int i = 0; i < 300; ++i) deep += "<n>";
    for (int i = 0; i < 300; ++i) deep += "</n>";
    EXPECT_EQ(message(deep), "Exception: XML description nested deeper than 256 elements");
    std::string deepSprites = "<spriteengine>";
    ScopedClass registered("TestXmlSprite");
    // Sprite nesting is bounded by the same limit, and the next check shows that none of the
    // sprites built before the throw stay in the engine.
    for (int i = 0; i < 300; ++i) deepSprites += "<sprite type=\"TestXmlSprite\">";
    for (int i = 0; i < 300; ++i) deepSprites += "</sprite>";
    EXPECT_EQ(message(deepSprites + "</spriteengine>"), "Exception: XML description nested deeper than 256 elements");
    EXPECT_EQ(engine.GetSprites().Count(), 0);
    try {
        // A factory made without an engine reports an unreadable file as a plain Exception that
        // names the full path.
        VXmlFactory(surfaces, clips).LoadFile(folder.Path() + "missing.xml");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot read the XML file \"" + folder.Path() + "missing.xml\"");
    }
}

// The type attribute matches in any case ("testxmlsprite"), child sprite elements become the
// sprite's children, and other elements such as note are skipped, so there are two top-level
// sprites. Without an engine the factory keeps the sprites itself and hands them out by index.
TEST_F(XmlFactoryTest, SpritesNestAndGoToTheEngineOrTheFactory) {
    ScopedClass registered("TestXmlSprite");
    const std::string text = R"(<ui><SpriteEngine><Sprite type="testxmlsprite" name="a">)"
                             R"(<sprite type="TestXmlSprite"/><sprite type="TestXmlSprite"/></Sprite>)"
                             R"(<sprite type="TestXmlSprite"/><note/></SpriteEngine></ui>)";
    Load(text);
    ASSERT_EQ(engine.GetSprites().Count(), 2);
    EXPECT_EQ(engine.GetSprites()[0]->GetChildren().Count(), 2);
    EXPECT_NE(dynamic_cast<TestXmlSprite*>(engine.GetSprites()[1]), nullptr);
    // Name and properties are not applied.
    EXPECT_EQ(engine.GetSprites()[0]->GetName(), "");

    VXmlFactory alone(surfaces, clips);
    alone.LoadFile(Xml(text, "alone.xml"));
    ASSERT_EQ(alone.SpriteCount(), 2u);
    EXPECT_EQ(alone.GetSprite(0)->GetChildren().Count(), 2);
}

TEST_F(XmlFactoryTest, AttributeListsAreLowerCaseLinesAndLookObjectsUp) {
    Load(R"(<ui><surfacelist><surface name="BG" filename="bg.png" transparent="1"/></surfacelist>)"
         R"(<bitmapcliplist><c name="Cards" surface="bg" rows="2" cols="4"/></bitmapcliplist></ui>)");
    const platform::XmlDocument document(R"(<panel Image="(Surface)BG" Frames="(BitmapClip)cards" Caption="Hi"/>)");
    VXmlFactory factory(surfaces, clips);
    // Each attribute becomes one "name=value" line, with both sides lower-cased, including the
    // plain caption "Hi". Object references are looked up as the lines are built.
    const platform::StringList lines = factory.AttributeList(document.Root());
    ASSERT_EQ(lines.Count(), 3u);
    EXPECT_EQ(lines[0], "image=(surface)bg");
    EXPECT_EQ(lines[1], "frames=(bitmapclip)cards");
    EXPECT_EQ(lines[2], "caption=hi");
    // A surface named so is loaded at once.
    EXPECT_FALSE(surfaces.GetSurface("bg", 1, 1, false)->IsEmpty());
}

// A relative name is tried in the description's folder first, then in the program's folder, then
// in the working folder. If it is found nowhere it falls back to the description's folder. Drive
// and rooted paths are kept as written, and the name keeps its separators and case as written:
// "pic/BOTH.png" finds both.png in the description's folder ahead of the program's copy.
TEST_F(XmlFactoryTest, FileNamesResolveAgainstTheDescriptionsFolderThenTheProgramsThenTheWorkingOne) {
    test::TempFolder program;
    test::TempFolder working;
    std::filesystem::create_directories(program.Path() + "pic");
    std::filesystem::create_directories(folder.Path() + "pic");
    std::filesystem::create_directories(working.Path() + "pic");
    program.Write("pic/a.png", "x");
    program.Write("pic/both.png", "x");
    folder.Write("pic/both.png", "x");
    working.Write("pic/here.png", "x");
    // The working folder is switched for the load and restored straight after it, before any
    // expectation runs.
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(working.Path());
    platform::Paths::ScopedProgramFolder scoped(program.Path());
    Load(R"(<ui><surfacelist>)"
         R"(<surface name="a" filename="pic\a.png" transparent="1"/>)"
         R"(<surface name="both" filename="pic/BOTH.png" transparent="1"/>)"
         R"(<surface name="here" filename="pic/here.png" transparent="1"/>)"
         R"(<surface name="none" filename="pic\none.png" transparent="1"/>)"
         R"(<surface name="drive" filename="C:\pic\a.png" transparent="1"/>)"
         R"(<surface name="rooted" filename="/pic/a.png" transparent="1"/>)"
         R"(</surfacelist></ui>)");
    std::filesystem::current_path(old);
    EXPECT_EQ(surfaces.GetSurface("a", 1, 1, false)->FileName, program.Path() + "pic\\a.png");
    EXPECT_EQ(surfaces.GetSurface("both", 1, 1, false)->FileName, folder.Path() + "pic/BOTH.png");
    // The working folder comes back in canonical form, so the expected value canonicalises the
    // temporary path too.
    EXPECT_EQ(surfaces.GetSurface("here", 1, 1, false)->FileName,
              std::filesystem::canonical(working.Path()).string() + "/pic/here.png");
    EXPECT_EQ(surfaces.GetSurface("none", 1, 1, false)->FileName, folder.Path() + "pic\\none.png");
    EXPECT_EQ(surfaces.GetSurface("drive", 1, 1, false)->FileName, "C:\\pic\\a.png");
    EXPECT_EQ(surfaces.GetSurface("rooted", 1, 1, false)->FileName, "/pic/a.png");
}

TEST_F(XmlFactoryTest, APackagedDescriptionIsReadFromThePackage) {
    platform::Paths::ScopedProgramFolder scoped(folder.Path());
    // The package stores the entry in lower case and the load asks for "UI\Screen.xml", so the
    // package lookup ignores case.
    WritePackageFile(folder.Path() + "p.pak",
                     {{"ui\\screen.xml", R"(<ui><surfacelist><surface name="p" filename="a.png" transparent="1"/>)"
                                         R"(</surfacelist></ui>)"}});
    MountPackage(folder.Path() + "p.pak");
    VXmlFactory(surfaces, clips).LoadFile(folder.Path() + "UI\\Screen.xml");
    UnmountPackages();
    // Nothing on disk: the name stays in the description's folder, where the package finds it.
    EXPECT_EQ(surfaces.GetSurface("p", 1, 1, false)->FileName, folder.Path() + "UI\\a.png");
}

// A resource built without an engine makes and owns one, and its surface list is lazy: after
// LoadXml the surface is still empty. Measuring the clip then gives 20 pixels over 2 columns, or
// 10. A resource given an engine uses that engine and does not own it.
TEST(GameBase, LoadXmlFillsTheLazyListsOfItsOwnEngine) {
    test::TempFolder folder;
    test::WritePng(folder, "bg.png", 20, 20);
    VGamePicRes res(GetGraphicFactory(), 1);
    ASSERT_NE(res.GetEngine(), nullptr);
    EXPECT_TRUE(res.GetOwnsEngine());
    EXPECT_TRUE(res.GetSurfaces().IsLazy());
    res.LoadXml(folder.Write("a.xml", R"(<a><surfacelist><surface name="bg" filename="bg.png" transparent="0"/>)"
                                      R"(</surfacelist><bitmapcliplist><c name="c" surface="bg" rows="1" cols="2"/>)"
                                      R"(</bitmapcliplist></a>)"));
    EXPECT_TRUE(res.GetSurfaces().GetSurface("bg", 1, 1, false)->IsEmpty());
    EXPECT_EQ(res.GetClips().GetClip("c")->GetFrameWidth(), 10);

    VSpriteEngine borrowed;
    VGamePicRes other(GetGraphicFactory(), 1, &borrowed);
    EXPECT_EQ(other.GetEngine(), &borrowed);
    EXPECT_FALSE(other.GetOwnsEngine());
}

}  // namespace
}  // namespace morvek
