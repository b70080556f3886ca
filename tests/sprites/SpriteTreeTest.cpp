/*
 * Checks the sprite tree and its bookkeeping: half-even rounding, and stamps that change only when
 * a sprite's look or its place in the tree changes. It also covers the insertion and removal rules
 * of child lists, z-order, drawing versus mouse coordinates, size and move notifications and
 * default field values. The text property layer that design tools read and write is tested too.
 * Most tests build small trees with MakeSprite under a bare AbstractSprite or a VSpriteEngine
 * root, then compare names, stamps or rectangles.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/Convert.h"
#include "foundation/Exception.h"
#include "sprites/Rounding.h"
#include "sprites/Sprites.h"
#include "tests/sprites/SpriteTestSupport.h"

namespace morvek {
namespace {

using test::TestSprite;

// The first stamp the program hands out, taken before any test makes a sprite.
const int64_t kFirstStamp = NextSpriteStamp();

// Makes a colourless TestSprite with no log; the default bounds give a 10 × 10 sprite at the
// origin.
std::unique_ptr<TestSprite> MakeSprite(const std::string& name, TRect bounds = {0, 0, 10, 10}) {
    return std::make_unique<TestSprite>(name, bounds);
}

// Exact halves go to the even neighbour, so 2.5 gives 2, 7.5 gives 8 and -0.5 gives 0; anything
// else rounds to the nearest integer.
TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    const struct {
        double value;
        int32_t rounded;
    } cases[] = {{2.5, 2}, {7.5, 8}, {127.5, 128}, {-2.5, -2}, {0.49, 0}, {1.51, 2}, {-0.5, 0}, {3.0, 3}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

// NextSpriteStamp uses up a stamp, so the next two sprites get before + 1 and before + 2. In the
// table, a setter given its current value keeps the stamp. A real change of position, size,
// visibility, enabled state, frame or alpha takes a new stamp, and Release does not.
TEST(SpriteStamps, CountFromOneThousandAndChangeOnlyWithTheLook) {
    EXPECT_EQ(kFirstStamp, 1000);
    const int64_t before = NextSpriteStamp();
    AbstractSprite a, b;
    EXPECT_EQ(a.GetStamp(), before + 1);
    EXPECT_EQ(b.GetStamp(), before + 2);

    const struct {
        const char* what;
        void (*change)(AbstractSprite&);
        bool restamps;
    } cases[] = {
        {"same left", [](AbstractSprite& s) { s.SetLeft(s.GetLeft()); }, false},
        {"new left", [](AbstractSprite& s) { s.SetLeft(s.GetLeft() + 1); }, true},
        {"new top", [](AbstractSprite& s) { s.SetTop(s.GetTop() + 1); }, true},
        {"same width", [](AbstractSprite& s) { s.SetWidth(s.GetWidth()); }, false},
        {"new width", [](AbstractSprite& s) { s.SetWidth(s.GetWidth() + 1); }, true},
        {"same visible", [](AbstractSprite& s) { s.SetVisible(s.GetVisible()); }, false},
        {"hidden", [](AbstractSprite& s) { s.SetVisible(false); }, true},
        {"disabled", [](AbstractSprite& s) { s.SetEnabled(false); }, true},
        {"frame", [](AbstractSprite& s) { s.SetShowFrame(true); }, true},
        {"same alpha", [](AbstractSprite& s) { s.SetAlpha(s.GetAlpha()); }, false},
        {"alpha", [](AbstractSprite& s) { s.SetAlpha(0.25f); }, true},
        {"changed", [](AbstractSprite& s) { s.Changed(); }, true},
        {"released", [](AbstractSprite& s) { s.Release(); }, false},
    };
    // The cases run one after another on the same sprite a, so each starts from the state the one
    // before left; every same-value case comes before the change to that field.
    for (const auto& c : cases) {
        const int64_t stamp = a.GetStamp();
        c.change(a);
        EXPECT_EQ(a.GetStamp() != stamp, c.restamps) << c.what;
    }
}

TEST(SpriteStamps, SubtreesAreRestampedOnInsertionMoveAlphaAndSort) {
    AbstractSprite root;
    TestSprite* a = root.AddChild(MakeSprite("a"));
    TestSprite* b = root.AddChild(MakeSprite("b"));
    TestSprite* c = root.AddChild(MakeSprite("c"));
    TestSprite* inner = b->AddChild(MakeSprite("inner"));
    // The vector is ordered a, b, c, inner, and changed marks each position whose stamp moved with
    // a 1.
    auto stamps = [&] { return std::vector<int64_t>{a->GetStamp(), b->GetStamp(), c->GetStamp(), inner->GetStamp()}; };
    auto changed = [&](const std::vector<int64_t>& was) {
        const auto now = stamps();
        std::string out;
        for (size_t i = 0; i < now.size(); ++i) out += now[i] != was[i] ? "1" : "0";
        return out;
    };

    auto was = stamps();
    // Moving b from index 1 to 2 restamps b and its child inner, but neither a nor c.
    root.GetChildren().Move(1, 2);  // b (with inner) over c
    EXPECT_EQ(changed(was), "0101");
    was = stamps();
    root.GetChildren().Move(1, 1);
    EXPECT_EQ(changed(was), "0000");

    // Order a, c, b; sorting by name moves b before c: from index 1 on, everything is re-stamped.
    was = stamps();
    // The comparator returns a three-way int, not a bool. After the move the order is a, c, b, and
    // sorting puts b at index 1. Every sprite from that index on takes a new stamp: c, b and
    // inner.
    root.GetChildren().Sort([](AbstractSprite* x, AbstractSprite* y) { return x->GetName().compare(y->GetName()); });
    EXPECT_EQ(root.GetChildren()[1], b);
    EXPECT_EQ(changed(was), "0111");
    was = stamps();
    // A sort that moves nothing restamps nothing.
    root.GetChildren().Sort([](AbstractSprite* x, AbstractSprite* y) { return x->GetName().compare(y->GetName()); });
    EXPECT_EQ(changed(was), "0000");

    was = stamps();
    const bool modified = b->GetModified();
    // A new alpha restamps b's subtree but leaves its modified flag as it was.
    b->SetAlpha(0.5f);
    EXPECT_EQ(changed(was), "0101");
    EXPECT_EQ(b->GetModified(), modified);

    was = stamps();
    // Moving b under c restamps b and inner; c itself keeps its stamp.
    auto taken = b->RemoveFromParent();
    c->AddChild(std::move(taken));
    EXPECT_EQ(changed(was), "0101");
}

// Only the first letter is compared, so sprites with the same letter tie and keep their insertion
// order.
TEST(SpriteStamps, SortIsStable) {
    AbstractSprite root;
    for (const char* name : {"b1", "a1", "b2", "a2", "b3"}) root.AddChild(MakeSprite(name));
    root.GetChildren().Sort(
        [](AbstractSprite* x, AbstractSprite* y) { return int(x->GetName()[0]) - int(y->GetName()[0]); });
    std::string order;
    for (int32_t i = 0; i < root.GetChildren().Count(); ++i) order += root.GetChildren()[i]->GetName() + " ";
    EXPECT_EQ(order, "a1 a2 b1 b2 b3 ");
}

// The alias is a second unique_ptr to a sprite that first already owns. InsertChild must throw
// before taking ownership or changing anything: alias stays non-null, child keeps its parent and
// stamp, and second still holds only other.
TEST(SpriteTree, ASpriteGoesIntoOneListOnly) {
    AbstractSprite first, second;
    TestSprite* child = first.AddChild(MakeSprite("child"));
    TestSprite* other = second.AddChild(MakeSprite("other"));
    const int64_t stamp = child->GetStamp();
    std::unique_ptr<AbstractSprite> alias(child);  // a second owner: what the check refuses
    try {
        second.InsertChild(0, std::move(alias));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "不能把一个精灵加入两个列表");
    }
    ASSERT_NE(alias, nullptr);  // still the caller's
    // release stops the alias from deleting child, which first still owns.
    alias.release();
    EXPECT_EQ(child->GetParent(), &first);
    EXPECT_EQ(child->GetStamp(), stamp);
    EXPECT_EQ(first.GetChildren().Count(), 1);
    EXPECT_EQ(second.GetChildren().Count(), 1);
    EXPECT_EQ(second.GetChildren()[0], other);
}

// Adding a sprite under its own descendant throws, and the sprite stays with the caller and
// parentless. Index checks throw EListError for an insert at 1 into an empty list, a read of item
// 0 there, and a delete at -1.
TEST(SpriteTree, RefusesLoopsAndIndexesOutsideTheList) {
    auto top = MakeSprite("top");
    TestSprite* inner = top->AddChild(MakeSprite("inner"));
    AbstractSprite* raw = top.get();
    EXPECT_THROW(inner->AddChild(std::move(top)), Exception);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(raw->GetParent(), nullptr);
    EXPECT_THROW(inner->InsertChild(1, MakeSprite("late")), EListError);
    EXPECT_THROW(inner->GetChildren().GetItem(0), EListError);
    EXPECT_THROW(raw->GetChildren().Delete(-1), EListError);
}

// Focusing child registers it with the engine, which the assert confirms before the removal.
TEST(SpriteTree, RemovalHandsTheSpriteBackDetached) {
    VSpriteEngine engine;
    TestSprite* parent = engine.AddSprite(MakeSprite("parent"));
    TestSprite* child = parent->AddChild(MakeSprite("child"));
    child->TabStop = true;
    child->SetFocus();
    ASSERT_EQ(engine.GetFocusedSprite(), child);  // the notification reached the engine

    // RemoveChild hands ownership back with parent and owner list cleared. Asking again for a
    // sprite that is no longer a child returns null, and so does RemoveFromParent on a detached
    // sprite.
    std::unique_ptr<AbstractSprite> detached = parent->RemoveChild(child);
    ASSERT_EQ(detached.get(), child);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetOwnerList(), nullptr);
    EXPECT_EQ(parent->GetChildren().Count(), 0);
    EXPECT_EQ(parent->RemoveChild(child), nullptr);
    EXPECT_EQ(child->RemoveFromParent(), nullptr);

    // Re-added elsewhere, it works as any sprite.
    TestSprite* back = static_cast<TestSprite*>(engine.InsertSprite(0, std::move(detached)));
    EXPECT_EQ(engine.GetSprites()[0], back);
    EXPECT_EQ(back->GetParent(), &engine.GetRoot());
    // DeleteChild ignores a sprite that is not its child, so the engine still holds both back and
    // parent.
    parent->DeleteChild(parent);  // not a child: nothing
    EXPECT_EQ(engine.GetSprites().Count(), 2);
}

// SetItem puts the new sprite in place, parents it to the engine root and returns the old one
// detached. Destroying that old, still focused sprite clears the engine's focus, and an index past
// the end throws.
TEST(SpriteTree, SetItemSwapsASpriteAndHandsTheOldOneBack) {
    VSpriteEngine engine;
    TestSprite* old = engine.AddSprite(MakeSprite("old"));
    old->TabStop = true;
    old->SetFocus();
    std::unique_ptr<AbstractSprite> back = engine.GetSprites().SetItem(0, MakeSprite("new"));
    EXPECT_EQ(back.get(), old);
    EXPECT_EQ(old->GetParent(), nullptr);
    EXPECT_EQ(engine.GetSprites()[0]->GetName(), "new");
    EXPECT_EQ(engine.GetSprites()[0]->GetParent(), &engine.GetRoot());
    back.reset();  // its destruction still reaches the engine it left
    EXPECT_EQ(engine.GetFocusedSprite(), nullptr);
    EXPECT_THROW(engine.GetSprites().SetItem(1, MakeSprite("x")), EListError);
}

// BringToFront moves a sprite to the end of its owner list and SendToBack to the start; SetZOrder
// and SetChildZOrder move it to the given index, shifting the others.
TEST(SpriteTree, ZOrderWithinTheOwnerList) {
    AbstractSprite root;
    TestSprite* a = root.AddChild(MakeSprite("a"));
    TestSprite* b = root.AddChild(MakeSprite("b"));
    TestSprite* c = root.AddChild(MakeSprite("c"));
    auto order = [&] {
        std::string out;
        for (int32_t i = 0; i < root.GetChildren().Count(); ++i) out += root.GetChildren()[i]->GetName();
        return out;
    };
    a->BringToFront();
    EXPECT_EQ(order(), "bca");
    a->SendToBack();
    EXPECT_EQ(order(), "abc");
    c->SetZOrder(1);
    EXPECT_EQ(order(), "acb");
    root.SetChildZOrder(b, 0);
    EXPECT_EQ(order(), "bac");
}

// Absolute rectangles add every ancestor's offset: 100 + 10 + 1 = 111 and 200 + 20 + 2 = 222,
// keeping the 5 × 6 size.
TEST(SpriteGeometry, DrawingAndMouseCoordinatesDiffer) {
    AbstractSprite root;
    root.SetPosition(100, 200);
    TestSprite* owner = root.AddChild(MakeSprite("owner", {10, 20, 60, 70}));
    TestSprite* child = owner->AddChild(MakeSprite("child", {1, 2, 6, 8}));
    EXPECT_EQ(root.GetAbsolutePos(), (TPoint{100, 200}));
    EXPECT_EQ(owner->GetAbsoluteRect(), (TRect{110, 220, 160, 270}));
    EXPECT_EQ(child->GetAbsoluteRect(), (TRect{111, 222, 116, 228}));
    // Once owner paints its children, child's GetAbsoluteRect drops all ancestor offsets, while
    // CalcAbsoluteRect still adds them and GetBoundsRect stays local.
    owner->OwnChildPaint = true;
    // Under a parent that paints it, a sprite draws from its own Left, Top...
    EXPECT_EQ(child->GetAbsoluteRect(), (TRect{1, 2, 6, 8}));
    // ...while mouse coordinates still sum every ancestor.
    EXPECT_EQ(child->CalcAbsoluteRect(), (TRect{111, 222, 116, 228}));
    EXPECT_EQ(child->GetBoundsRect(), (TRect{1, 2, 6, 8}));
}

// Logs each size and move hook in call order; when square is set, ConstrainSize forces the height
// to equal the width.
class SizeLog : public AbstractSprite {
public:
    std::vector<std::string> log;
    bool square = false;
    void ConstrainSize(int32_t& width, int32_t& height) override {
        log.push_back("Constrain:" + std::to_string(width) + "x" + std::to_string(height));
        if (square) height = width;
    }
    void Resize() override { log.push_back("Resize"); }
    void Moved() override {
        log.push_back("Moved");
        AbstractSprite::Moved();
    }
    void Changed() override {
        log.push_back("Changed");
        AbstractSprite::Changed();
    }
    void OnResized(AbstractSprite*) { log.push_back("OnResize"); }
};

// A negative width is kept. The constraint sees the requested -5 with the current height 0, then
// Changed, Resize and OnResize follow in that order. Setting the same width again does nothing,
// not even the constraint, while SetPosition reports Moved even when the position is unchanged.
TEST(SpriteGeometry, SizeSettersConstrainThenNotify) {
    SizeLog s;
    s.OnResize = TSpriteNotifyEvent::Of<&SizeLog::OnResized>(&s);
    s.SetWidth(-5);
    EXPECT_EQ(s.GetWidth(), -5);
    EXPECT_EQ(s.log, (std::vector<std::string>{"Constrain:-5x0", "Changed", "Resize", "OnResize"}));
    s.log.clear();
    s.SetWidth(-5);
    EXPECT_TRUE(s.log.empty());
    s.square = true;
    // With square set, the constraint turns 8 × 0 into 8 × 8 before the size is stored.
    s.SetWidth(8);
    EXPECT_EQ(s.GetHeight(), 8);
    s.log.clear();
    s.SetPosition(3, 3);
    s.SetPosition(3, 3);
    EXPECT_EQ(s.log, (std::vector<std::string>{"Moved", "Moved"}));
}

// Alpha is clamped to 0 to 1, so 7 reads back as 1 and -1 as 0, and a sprite can take focus only
// with TabStop set. The engine's constructor argument becomes both its default and its current
// cursor.
TEST(SpriteDefaults, FieldsStartAsDocumented) {
    AbstractSprite s;
    EXPECT_FALSE(s.GetShowFrame());
    EXPECT_FALSE(s.IgnoreMouse);
    EXPECT_EQ(s.GetAlpha(), 1.0f);
    EXPECT_TRUE(s.GetModified());
    EXPECT_FALSE(s.GetFocused());
    EXPECT_EQ(s.ClickButtons, TMouseButtons{mbLeft});
    EXPECT_EQ(s.GetOwnerList(), nullptr);
    EXPECT_EQ(s.AnimationCount(), 0);
    EXPECT_EQ(s.Cursor, 0);
    EXPECT_TRUE(s.UseDefaultCursor);
    EXPECT_EQ(s.GetBoundsRect(), (TRect{0, 0, 0, 0}));
    EXPECT_FALSE(s.GetReleased());
    EXPECT_TRUE(s.GetVisible());
    EXPECT_TRUE(s.GetEnabled());
    EXPECT_FALSE(s.TabStop);
    EXPECT_FALSE(s.GetHovered());
    EXPECT_FALSE(s.GetPressed());
    EXPECT_EQ(s.GetChildren().Count(), 0);
    EXPECT_EQ(s.GetParent(), nullptr);
    EXPECT_FALSE(s.OwnChildPaint);
    EXPECT_FALSE(s.HoverGroup);
    EXPECT_FALSE(s.CanFocus());
    s.TabStop = true;
    EXPECT_TRUE(s.CanFocus());
    s.SetAlpha(7.0f);
    EXPECT_EQ(s.GetAlpha(), 1.0f);
    s.SetAlpha(-1.0f);
    EXPECT_EQ(s.GetAlpha(), 0.0f);
    EXPECT_EQ(s.ClassName(), "AbstractSprite");

    VSpriteEngine engine(-21);
    EXPECT_EQ(engine.GetCurrentCursor(), -21);
    EXPECT_EQ(engine.GetDefaultCursor(), -21);
    EXPECT_EQ(engine.TimeScale, 1.0);
    EXPECT_TRUE(engine.HandleRightButton);
}

// The eight property names come in a fixed order, the parent is a reference shown by the parent's
// name, and values are plain text: height 42 - 2 = 40. Writes accept signed integers and booleans
// written as lowercase false or 0. After a width of -5 the bounds report zero width.
TEST(SpriteProperties, DesignLayerReadsAndWritesText) {
    AbstractSprite parent;
    parent.SetName("桌面");
    TestSprite* s = parent.AddChild(MakeSprite("按钮", {1, 2, 30, 42}));
    std::vector<std::string> names;
    for (int i = 0; i < s->GetPropertyCount(); ++i) names.push_back(s->GetPropertyName(i));
    EXPECT_EQ(names, (std::vector<std::string>{"名称", "X坐标", "Y坐标", "宽度", "高度", "父精灵", "是否可见",
                                               "是否响应输入"}));
    EXPECT_EQ(s->GetPropertyKind("父精灵"), kPropertyKindReference);
    EXPECT_EQ(s->GetPropertyKind("X坐标"), kPropertyKindText);
    EXPECT_EQ(s->GetPropertyClass("父精灵"), typeid(AbstractSprite));
    EXPECT_EQ(s->GetPropertyValue("X坐标"), "1");
    EXPECT_EQ(s->GetPropertyValue("高度"), "40");
    EXPECT_EQ(s->GetPropertyValue("父精灵"), "桌面");
    EXPECT_EQ(s->GetPropertyValue("是否可见"), "True");

    s->SetPropertyValue("X坐标", "-7");
    s->SetPropertyValue("宽度", "-5");
    s->SetPropertyValue("高度", "12");
    s->SetPropertyValue("是否可见", "false");
    s->SetPropertyValue("是否响应输入", "0");
    s->SetPropertyValue("名称", "新名");
    EXPECT_EQ(s->GetBoundsRect(), (TRect{-7, 2, -7, 14}));
    EXPECT_FALSE(s->GetVisible());
    EXPECT_FALSE(s->GetEnabled());
    EXPECT_EQ(s->GetName(), "新名");
    s->SetPropertyValue("父精灵", "桌面");  // the parent it has: no change
    EXPECT_EQ(s->GetParent(), &parent);
    EXPECT_EQ(s->GetDisplayLeft(), -7);
    EXPECT_EQ(parent.ChildCount(), 1);
    EXPECT_EQ(parent.GetChildIntf(0), s);
    EXPECT_EQ(s->GetParentIntf(), &parent);
}

// CheckPropertyValue only tests a value. Names must not be empty, coordinates and sizes must be
// signed integers and booleans recognised words. For the parent, empty or p is accepted but q and
// a bare number are not. Unknown properties are refused.
TEST(SpriteProperties, ChecksAndRefusalsLeaveTheSpriteUnchanged) {
    AbstractSprite parent;
    parent.SetName("p");
    TestSprite* s = parent.AddChild(MakeSprite("s", {1, 2, 3, 4}));
    const struct {
        const char* property;
        const char* value;
        bool accepted;
    } cases[] = {
        {"名称", "", false},     {"名称", "中文名", true},      {"X坐标", "12", true},        {"X坐标", "1.5", false},
        {"Y坐标", "abc", false}, {"宽度", "-5", true},          {"宽度", "", false},          {"高度", "-1", true},
        {"高度", "9x", false},   {"是否可见", "True", true},    {"是否可见", "maybe", false}, {"父精灵", "", true},
        {"父精灵", "p", true},   {"父精灵", "12345678", false}, {"父精灵", "q", false},       {"未知", "1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s->CheckPropertyValue(c.property, c.value), c.accepted) << c.property << "=" << c.value;

    // Values that fail conversion throw EConvertError and leave bounds, visibility, stamp and
    // parent as they were.
    const int64_t stamp = s->GetStamp();
    for (const auto& [property, value] : {std::pair{"X坐标", "1.5"}, {"宽度", "wide"}, {"是否可见", "maybe"}})
        EXPECT_THROW(s->SetPropertyValue(property, value), EConvertError) << property;
    EXPECT_THROW(s->SetPropertyValue("父精灵", "140737488355328"), EConvertError);
    EXPECT_EQ(s->GetBoundsRect(), (TRect{1, 2, 3, 4}));
    EXPECT_TRUE(s->GetVisible());
    EXPECT_EQ(s->GetStamp(), stamp);
    EXPECT_EQ(s->GetParent(), &parent);

    // An empty parent detaches; the sprite is then the caller's.
    s->SetPropertyValue("父精灵", "");
    // After the detach no list owns s, so the test takes ownership in order to free it.
    std::unique_ptr<AbstractSprite> owned(s);
    EXPECT_EQ(s->GetParent(), nullptr);
    EXPECT_EQ(parent.GetChildren().Count(), 0);
    EXPECT_EQ(s->GetPropertyValue("父精灵"), "");
}

// Through the design interface the parent takes a child, DetachChildIntf hands it back owned, and
// DeleteChildIntf removes it.
TEST(SpriteProperties, DesignChildOperations) {
    AbstractSprite parent;
    std::unique_ptr<AbstractDisplayPropertyObject> child = MakeSprite("c");
    AbstractDisplayPropertyObject* raw = child.get();
    EXPECT_TRUE(parent.CanHaveChildren());
    EXPECT_TRUE(parent.AddChildIntf(std::move(child)));
    EXPECT_EQ(parent.ChildCount(), 1);
    std::unique_ptr<AbstractDisplayPropertyObject> back = parent.DetachChildIntf(raw);
    EXPECT_EQ(back.get(), raw);
    EXPECT_EQ(parent.ChildCount(), 0);
    EXPECT_TRUE(parent.AddChildIntf(std::move(back)));
    parent.DeleteChildIntf(raw);
    EXPECT_EQ(parent.ChildCount(), 0);

    // A plain property object reports a width of 32 and reads back 0 after a left of -3. It
    // refuses children, so the refused sprite stays with the caller.
    AbstractDisplayPropertyObject plain;
    EXPECT_EQ(plain.GetDisplayWidth(), 32);
    plain.SetDisplayLeft(-3);
    EXPECT_EQ(plain.GetDisplayLeft(), 0);
    std::unique_ptr<AbstractDisplayPropertyObject> orphan = MakeSprite("o");
    EXPECT_FALSE(plain.AddChildIntf(std::move(orphan)));
    EXPECT_NE(orphan, nullptr);
}

}  // namespace
}  // namespace morvek
