// Received texts pushed into a dispatcher between lock and unlock calls, drained into handlers that
// read their fields with the tables' helpers. Once every lock is released and the queue drained,
// nothing may be left queued and every count must be back at zero.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "net/DebugWriteLog.h"
#include "net/Dispatcher.h"
#include "net/Disposer_Hall.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

namespace {

using Fields = std::vector<std::string>;

// Handlers of every registration mode, each reading fields as a real table's would.
class FuzzTable final : public TDisposerBase {
public:
    using TDisposerBase::TDisposerBase;

    void RegisterHandlers() override {
        Register("[sh_UI]", TDisposeProc::Of<&FuzzTable::User>(this));
        RegisterPass("[s_Delay]", TDisposeProc::Of<&FuzzTable::Texts>(this));
        RegisterGroupA("[s_Consortia_Invite]", TDisposeProc::Of<&FuzzTable::Flags>(this));
        Register("[sg_Chat]", TDisposeProc::Of<&FuzzTable::Texts>(this));
        Register("[sg_Chat]:proxy", TDisposeProc::Of<&FuzzTable::Texts>(this));
        Register("[sh_Qiju_Join_Self]", TDisposeProc::Of<&FuzzTable::Locking>(this));
    }

    size_t Seen = 0;

private:
    void User(const Fields& fields, uint32_t) {
        Seen += static_cast<size_t>(FieldInt(fields, 0) & 1);
        Seen += static_cast<size_t>(FieldInt64(fields, 1) & 1);
        Seen += ParseDiamondList(Field(fields, 2)).size();
    }
    void Texts(const Fields& fields, uint32_t) {
        Seen += JoinAllFields(fields).size() + JoinFieldsFrom(fields, 1).size() + FieldsToArray(fields, 2).size();
    }
    void Flags(const Fields& fields, uint32_t) { Seen += FieldFlag(fields, 0) + FieldIsOne(fields, 1); }
    // Locks taken inside a handler are given back inside it, as the documents do.
    void Locking(const Fields& fields, uint32_t) {
        LockDispatch();
        GenericLock();
        GenericUnlock();
        UnlockDispatch();
        Seen += fields.size();
    }
};

bool inScratchFolder = false;

// The arguments that name files or folders, made absolute: the run then works in the scratch folder.
bool NamesAPath(const std::string& argument) {
    for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-features_dir="})
        if (argument.rfind(flag, 0) == 0) return true;
    return false;
}

}  // namespace

// The dispatcher writes its error log into the working folder, so the run works in the scratch
// folder; the corpus, seed and artifact paths of the command line are made absolute first.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    const std::filesystem::path here = std::filesystem::current_path();
    for (int i = 0; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        if (i > 0 && NamesAPath(argument)) {
            const size_t value = argument.find('=') + 1;
            argument = argument.substr(0, value) + (here / argument.substr(value)).string();
        } else if (i > 0 && !argument.empty() && argument[0] != '-') {
            argument = (here / argument).string();
        }
        arguments.push_back(std::move(argument));
    }
    // libFuzzer wants its own argv[0] back.
    pointers.push_back((*argv)[0]);
    for (size_t i = 1; i < arguments.size(); ++i) pointers.push_back(arguments[i].data());
    pointers.push_back(nullptr);
    *argv = pointers.data();
    inScratchFolder = test::EnterScratchFolder() && test::DiscardScratchFile(kErrorLogFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!inScratchFolder) std::abort();
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    auto dispatcher = std::make_unique<TDispatcher>(clock);
    dispatcher->AddGroupBName("[s_Group_Chat]");
    auto table = MakeDisposer<FuzzTable>(dispatcher.get());
    test::FuzzInput input(data, size);
    while (input.Left() > 0) {
        const uint8_t op = input.Byte();
        switch (op & 15) {
            case 0: dispatcher->Lock(); break;
            case 1: dispatcher->Unlock(); break;
            case 2: dispatcher->GenericLock(); break;
            case 3: dispatcher->GenericUnlock(); break;
            case 4: dispatcher->LockGroupA(); break;
            case 5: dispatcher->UnlockGroupA(); break;
            case 6: dispatcher->LockGroupB(); break;
            case 7: dispatcher->UnlockGroupB(); break;
            case 8: loop.ProcessMessages(); break;
            case 9: dispatcher->AddBarrierName("[sg_Chat]"); break;
            default: dispatcher->PushMessage(std::string(input.Take(input.Byte()))); break;
        }
    }
    while (dispatcher->GetLockCount() > 0) dispatcher->Unlock();
    while (dispatcher->GetGenericLockCount() > 0) dispatcher->GenericUnlock();
    while (dispatcher->GetGroupALockCount() > 0) dispatcher->UnlockGroupA();
    while (dispatcher->GetGroupBLockCount() > 0) dispatcher->UnlockGroupB();
    loop.ProcessMessages();
    if (dispatcher->GetQueueLength() != 0 || dispatcher->GetPendingBarriers() != 0 || dispatcher->GetLockCount() != 0)
        std::abort();
    // Either freeing order: here the dispatcher goes first.
    if (size % 2 == 0) dispatcher.reset();
    table.reset();
    return 0;
}
