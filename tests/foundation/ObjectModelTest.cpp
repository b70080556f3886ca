/*
 * Exercises the message-object and property-object model: how exceptions thrown while a message is
 * dispatched are routed, what happens to messages queued for a destroyed object, the
 * indexed-identifier name rules, the name property with its change event, and the multicast
 * TMultiEvent. Thrower picks an exception type by message id, so each test can see which errors
 * reach the debug log and which reach the application handler. ObjectModelTest gives each test a
 * FakeClock and a MessageLoop driven by it. Handler and Mutator write into a shared log, so firing
 * order and changes made during a fire can be checked.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Exception.h"
#include "foundation/MultiEvent.h"
#include "foundation/PropertyInterface.h"
#include "foundation/unitInter.h"
#include "platform/DebugOutput.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"

namespace morvek {
namespace {

// Throws std::runtime_error for 0xA001, a plain int for 0xA002 and an Exception for 0xA003; any
// other id is recorded and then handed to the base WndProc.
class Thrower : public VMsgObject {
public:
    // Ids that reached the default branch, in the order they arrived; the throwing cases leave
    // before the push_back and are never recorded.
    std::vector<uint32_t> handled;

protected:
    void WndProc(platform::Message& message) override {
        switch (message.Msg) {
            case 0xA001: throw std::runtime_error("boom");
            case 0xA002: throw 7;
            case 0xA003: throw Exception("mine");
            default: handled.push_back(message.Msg); VMsgObject::WndProc(message);
        }
    }
};

class ObjectModelTest : public ::testing::Test {
protected:
    platform::FakeClock clock;
    // Relies on clock being declared first: members initialize in declaration order, so swapping
    // the two would pass the loop a clock that is not yet constructed.
    platform::MessageLoop loop{clock};
};

// The logged id is decimal, so 0xA001 is printed as 40961 and 0xA003 as 40963. A thrown int is not
// a std::exception, and only that case reaches the application handler.
TEST_F(ObjectModelTest, DispatchErrorsAreLoggedAndTheNextMessageArrives) {
    Thrower object;
    bool reachedApplication = false;
    // The installed handler only raises a flag; the one it replaces is kept and restored at the
    // end, so later tests get it back.
    const auto previous =
        platform::SetApplicationExceptionHandler([&](std::exception_ptr) { reachedApplication = true; });
    platform::ScopedDebugOutputCapture capture;
    EXPECT_TRUE(object.PostMessage(0xA001, 0, 0));
    EXPECT_TRUE(object.PostMessage(0xA003, 0, 0));
    EXPECT_TRUE(object.PostMessage(0xA010, 0, 0));
    // One ProcessMessages call drains all three posts; the two throws do not stop 0xA010 from
    // being dispatched after them.
    loop.ProcessMessages();
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"MsgObject Dispatch Error(40961):boom",
                                                         "MsgObject Dispatch Error(40963):mine"}));
    EXPECT_EQ(object.handled, std::vector<uint32_t>{0xA010});
    EXPECT_FALSE(reachedApplication);

    // Posted on its own so the flag can only have been set by the int throw.
    object.PostMessage(0xA002, 0, 0);
    loop.ProcessMessages();
    EXPECT_TRUE(reachedApplication);
    platform::SetApplicationExceptionHandler(previous);
}

TEST_F(ObjectModelTest, AFreedObjectGetsNoneOfItsQueuedMessages) {
    auto object = std::make_unique<Thrower>();
    // The handle is copied before the object is destroyed, so it can still be used afterwards.
    const platform::WindowHandle handle = object->Handle();
    object->PostMessage(0xA010, 0, 0);
    object->PostMessage(0xA011, 0, 0);
    object.reset();
    // Both queued posts were dropped when the object was destroyed, not merely skipped at
    // dispatch.
    EXPECT_FALSE(loop.AnyMessageWaiting());
    loop.ProcessMessages();
    // A dead handle refuses posts (false) and sends return 0.
    EXPECT_FALSE(loop.PostMessage(handle, 0xA010, 0, 0));
    EXPECT_EQ(loop.SendMessage(handle, 0xA010, 0, 0), 0);
}

// From the cases: an identifier starts with a letter or underscore, may go on with letters, digits
// and underscores, and may end in one bracketed index that is either digits or two identifiers
// joined by one colon. So "3Item", "Item[]", "a[1:2]", "a[bc]" and "a[b:c:d]" fail, and so do
// names holding non-ASCII bytes.
TEST(NameTests, ValidAndInvalidNames) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"Button1", true}, {"Item[3]", true},   {"Cell[row:col]", true}, {"a[b:c]", true},
        {"a[12]", true},   {"_x9", true},       {"3Item", false},        {"Item[]", false},
        {"Item[3", false}, {"", false},         {"a[1:2]", false},       {"a[bc]", false},
        {"x-y", false},    {"a[b:c:d]", false}, {"\xC3\xFB", false},     {"a\xB0\xA1", false},
    };
    // Streaming c.text names the failing case in the test output.
    for (const Case& c : cases) EXPECT_EQ(IsIndexedIdentifier(c.text), c.valid) << c.text;
    EXPECT_TRUE(IsDigits("0123"));
    // An empty string does not count as digits.
    EXPECT_FALSE(IsDigits(""));
    EXPECT_TRUE(IsIndex("7"));
    // IsIndex needs the whole text to be digits, so "7a" fails.
    EXPECT_FALSE(IsIndex("7a"));
}

class NameWatcher {
public:
    std::vector<std::string> calls;
    void Changed(AbstractPropertyObject* sender, const std::string& oldName, const std::string& newName) {
        // The name is read from the sender during the callback, so the expected "B|A|B" shows the
        // new name is already set when the event fires.
        calls.push_back(sender->GetName() + "|" + oldName + "|" + newName);
    }
};

TEST(AbstractPropertyObject, NamePropertyAndItsChangeEvent) {
    AbstractPropertyObject object;
    NameWatcher watcher;
    // Binds the member function to this watcher instance as the name-change handler.
    object.SetOnNameChange(TNameChangeEvent::Of<&NameWatcher::Changed>(&watcher));
    object.SetName("A");
    // Whatever the first SetName reported is dropped, so only the calls that follow are checked.
    watcher.calls.clear();
    // Setting the name it already has fires nothing.
    object.SetName("A");
    EXPECT_TRUE(watcher.calls.empty());
    // "名称" is the one property key; setting it goes through the name path and fires the change
    // event with old "A" and new "B".
    object.SetPropertyValue("名称", "B");
    EXPECT_EQ(watcher.calls, std::vector<std::string>{"B|A|B"});

    // An unknown key is ignored on set, reads back as "", and fails CheckPropertyValue.
    object.SetPropertyValue("Other", "C");
    EXPECT_EQ(object.GetName(), "B");
    EXPECT_EQ(object.GetPropertyValue("Other"), "");
    EXPECT_EQ(object.GetPropertyValue("名称"), "B");
    EXPECT_FALSE(object.CheckPropertyValue("Other", "abc"));
    EXPECT_TRUE(object.CheckPropertyValue("名称", "abc"));
    // CheckPropertyValue on the name key applies the same identifier rules as IsIndexedIdentifier,
    // so "a[1:2]" is rejected.
    EXPECT_FALSE(object.CheckPropertyValue("名称", "a[1:2]"));
    EXPECT_EQ(object.GetPropertyCount(), 1);
    EXPECT_EQ(object.GetPropertyName(0), "名称");
    // Any key, even an unknown one such as "x", reports the text kind.
    EXPECT_EQ(object.GetPropertyKind("x"), kPropertyKindText);
    EXPECT_EQ(object.GetPropertyClass("名称"), typeid(AbstractPropertyObject));
    std::string choices;
    // The name property has no choices, so the count is 0.
    EXPECT_EQ(object.GetPropertyChoices(0, choices), 0);
}

// Logs its own name from OnFire and name plus "-other" from Other; the log is held by reference,
// so the vector must outlive every Handler.
class Handler {
public:
    explicit Handler(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void OnFire() { log_.push_back(name_); }
    void Other() { log_.push_back(name_ + "-other"); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

using Notify = Method<void()>;

// The invoker given to TMultiEvent: it turns the erased TMethod back into a typed Notify and calls
// it, ignoring the void* argument.
void InvokeNotify(void*, const TMethod& handler) { Notify::FromErased(handler)(); }

// A handler matches on both object and member function. Adding a handler again stores a second
// copy, and one Remove takes out every copy of it.
TEST(TMultiEvent, AddRemoveFire) {
    std::vector<std::string> log;
    Handler h1("h1", log);
    Handler h2("h2", log);
    const TMethod m1 = Notify::Of<&Handler::OnFire>(&h1).Erased();
    const TMethod m2 = Notify::Of<&Handler::OnFire>(&h2).Erased();
    std::shared_ptr<IMultiEvent> event = TMultiEvent::Create(InvokeNotify, nullptr);
    // Remove on an empty event returns false, and Fire with no handlers calls nothing.
    EXPECT_FALSE(event->Remove(m1));
    event->Fire();
    EXPECT_TRUE(log.empty());

    event->Add(m1);
    event->Add(m2);
    // The duplicate is kept, so the fire below runs h1, h2, h1 in the order they were added.
    event->Add(m1);
    event->Fire();
    EXPECT_EQ(log, (std::vector<std::string>{"h1", "h2", "h1"}));
    // Same object with another method, and same method on another object, both fail to match.
    EXPECT_FALSE(event->Remove(Notify::Of<&Handler::Other>(&h1).Erased()));
    Handler h3("h3", log);
    EXPECT_FALSE(event->Remove(Notify::Of<&Handler::OnFire>(&h3).Erased()));
    EXPECT_TRUE(event->Remove(m1));
    // The first Remove took both copies of m1, so nothing is left for this one.
    EXPECT_FALSE(event->Remove(m1));
    log.clear();
    event->Fire();
    EXPECT_EQ(log, std::vector<std::string>{"h2"});
}

// While it fires, removes victim from the event and adds added to it, logging "mutator" first.
struct Mutator {
    IMultiEvent* event = nullptr;
    TMethod victim;
    TMethod added;
    std::vector<std::string>* log = nullptr;
    void OnFire() {
        log->push_back("mutator");
        event->Remove(victim);
        event->Add(added);
    }
};

// A handler removed during a fire is not called later in that fire. A handler added during a fire
// waits for the next one.
TEST(TMultiEvent, AddAndRemoveDuringFireAreSafe) {
    std::vector<std::string> log;
    Handler victim("victim", log);
    Handler late("late", log);
    std::shared_ptr<IMultiEvent> event = TMultiEvent::Create(InvokeNotify, nullptr);
    Mutator mutator{event.get(), Notify::Of<&Handler::OnFire>(&victim).Erased(),
                    Notify::Of<&Handler::OnFire>(&late).Erased(), &log};
    event->Add(Notify::Of<&Mutator::OnFire>(&mutator).Erased());
    // Added after the mutator, so the mutator removes it before its turn comes.
    event->Add(mutator.victim);
    event->Fire();
    // Only the mutator ran: victim was gone before its turn, and late, though added, was not
    // called in this fire.
    EXPECT_EQ(log, std::vector<std::string>{"mutator"});
    log.clear();
    // Removing the mutator leaves only late, which the next fire runs.
    event->Remove(Notify::Of<&Mutator::OnFire>(&mutator).Erased());
    event->Fire();
    EXPECT_EQ(log, std::vector<std::string>{"late"});
}

}  // namespace
}  // namespace morvek
