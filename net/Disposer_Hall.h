#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Exception.h"
#include "net/Dispatcher.h"

namespace morvek {

using TStringArray = std::vector<std::string>;
using TDiamondType = std::vector<int32_t>;

// A handler read a field the message does not have.
class EMissingField : public Exception {
public:
    explicit EMissingField(size_t index);
};

// The protocol's integers: an optional "-" and decimal digits in range; anything else raises
// EConvertError "'<text>' is not a valid integer value".
int32_t DecimalToInt(std::string_view text);
int64_t DecimalToInt64(std::string_view text);

// Base of the handler tables: registers a table's names with a dispatcher, offers the lock calls
// that documents and views use through the table, and the field helpers of the handlers.
//
// Make a table with MakeDisposer, which registers once the table is fully built (a virtual call in
// a constructor would reach this base). The names a table registered end with it unless another
// table has registered over them, so a late message finds no handler rather than freed code.
class TDisposerBase : public IMsgRegisterClient {
public:
    explicit TDisposerBase(IMsgRegister* dispatcher);
    ~TDisposerBase() override;
    TDisposerBase(const TDisposerBase&) = delete;
    TDisposerBase& operator=(const TDisposerBase&) = delete;

    virtual void RegisterHandlers() {}
    // The default barrier names.
    virtual void RegisterBarriers();
    // RegisterHandlers, then RegisterBarriers: takes the table's names back after another table
    // registered over them.
    void Reregister();

    // Each does nothing once the dispatcher is gone.
    void LockDispatch();
    void UnlockDispatch();
    void GenericLock();
    void GenericUnlock();

    // Null once the dispatcher has been freed.
    IMsgRegister* GetDispatcher() const { return Dispatcher; }

    // Field helpers. A field past the last raises EMissingField.
    static const std::string& Field(const std::vector<std::string>& fields, size_t index);
    static int32_t FieldInt(const std::vector<std::string>& fields, size_t index);
    static int64_t FieldInt64(const std::vector<std::string>& fields, size_t index);
    // True when the integer is not 0.
    static bool FieldFlag(const std::vector<std::string>& fields, size_t index);
    // True exactly for the text "1".
    static bool FieldIsOne(const std::vector<std::string>& fields, size_t index);
    // All fields joined by CR LF; "未知的错误！" when that is empty.
    static std::string JoinAllFields(const std::vector<std::string>& fields);
    // The fields from first on joined by CR LF; empty when first is past the last.
    static std::string JoinFieldsFrom(const std::vector<std::string>& fields, size_t first);
    static TStringArray FieldsToArray(const std::vector<std::string>& fields, size_t first);
    // Integers split at ";", up to the first empty piece; a piece that is not one raises.
    static TDiamondType ParseDiamondList(const std::string& text);

protected:
    // Registration modes, for RegisterHandlers.
    void Register(const std::string& name, TDisposeProc handler);
    // Gets through a generic lock while no barrier message is queued.
    void RegisterPass(const std::string& name, TDisposeProc handler);
    // Held back only by group lock A; ignores the generic lock.
    void RegisterGroupA(const std::string& name, TDisposeProc handler);
    void AddBarrier(const std::string& name);

    IMsgRegister* Dispatcher;

private:
    void MsgRegisterGone() override;
    void Remember(const std::string& name, TDisposeProc handler) { registered_[name] = handler; }

    IMsgRegisterLifetime* lifetime_;  // null for a register that does not track its tables
    std::map<std::string, TDisposeProc> registered_;
};

// Builds the table, then registers its names and barriers.
template <typename Table, typename... Args>
std::unique_ptr<Table> MakeDisposer(Args&&... args) {
    auto table = std::make_unique<Table>(std::forward<Args>(args)...);
    table->Reregister();
    return table;
}

}  // namespace morvek
