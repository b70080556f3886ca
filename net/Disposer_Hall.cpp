#include "net/Disposer_Hall.h"

#include <charconv>
#include <limits>

#include "foundation/Convert.h"
#include "net/GameMsgConst.h"

namespace morvek {
namespace {

constexpr const char* kDefaultBarrierNames[] = {"[sh_UI]", "[sh_Consortia_Info]", "[s_Associator_Info]",
                                                "[sh_User_Leave]", "[sh_Qiju_Join_Self]"};
constexpr char kFieldJoin[] = "\r\n";

template <typename Integer>
Integer Decimal(std::string_view text) {
    // from_chars takes an optional "-" and decimal digits only, and reports a value out of range.
    Integer value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value, 10);
    if (text.empty() || error != std::errc() || at != end)
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

std::string Join(const std::vector<std::string>& fields, size_t first) {
    std::string joined;
    for (size_t i = first; i < fields.size(); ++i) {
        if (i > first) joined += kFieldJoin;
        joined += fields[i];
    }
    return joined;
}

}  // namespace

EMissingField::EMissingField(size_t index) : Exception("Message field " + std::to_string(index) + " is missing") {}

int32_t DecimalToInt(std::string_view text) { return Decimal<int32_t>(text); }

int64_t DecimalToInt64(std::string_view text) { return Decimal<int64_t>(text); }

TDisposerBase::TDisposerBase(IMsgRegister* dispatcher)
    : Dispatcher(dispatcher), lifetime_(dynamic_cast<IMsgRegisterLifetime*>(dispatcher)) {
    if (lifetime_ != nullptr) lifetime_->AttachClient(this);
}

TDisposerBase::~TDisposerBase() {
    if (lifetime_ == nullptr) return;
    for (const auto& [name, handler] : registered_) lifetime_->UnregisterHandler(name, handler);
    lifetime_->DetachClient(this);
}

void TDisposerBase::MsgRegisterGone() {
    Dispatcher = nullptr;
    lifetime_ = nullptr;
}

void TDisposerBase::RegisterBarriers() {
    for (const char* name : kDefaultBarrierNames) AddBarrier(name);
}

void TDisposerBase::Reregister() {
    if (Dispatcher == nullptr) return;
    RegisterHandlers();
    RegisterBarriers();
}

void TDisposerBase::Register(const std::string& name, TDisposeProc handler) {
    if (Dispatcher == nullptr) return;
    Dispatcher->RegisterHandler(name, handler);
    Remember(name, handler);
}

void TDisposerBase::RegisterPass(const std::string& name, TDisposeProc handler) {
    if (Dispatcher == nullptr) return;
    Dispatcher->RegisterHandlerEx(name, 1, handler);
    Remember(name, handler);
}

void TDisposerBase::RegisterGroupA(const std::string& name, TDisposeProc handler) {
    if (Dispatcher == nullptr) return;
    Dispatcher->RegisterHandler(name, handler);
    Dispatcher->AddGroupAName(name);
    Remember(name, handler);
}

void TDisposerBase::AddBarrier(const std::string& name) {
    if (Dispatcher != nullptr) Dispatcher->AddBarrierName(name);
}

void TDisposerBase::LockDispatch() {
    if (Dispatcher != nullptr) Dispatcher->Lock();
}

void TDisposerBase::UnlockDispatch() {
    if (Dispatcher != nullptr) Dispatcher->Unlock();
}

void TDisposerBase::GenericLock() {
    if (Dispatcher != nullptr) Dispatcher->GenericLock();
}

void TDisposerBase::GenericUnlock() {
    if (Dispatcher != nullptr) Dispatcher->GenericUnlock();
}

const std::string& TDisposerBase::Field(const std::vector<std::string>& fields, size_t index) {
    if (index >= fields.size()) throw EMissingField(index);
    return fields[index];
}

int32_t TDisposerBase::FieldInt(const std::vector<std::string>& fields, size_t index) {
    return DecimalToInt(Field(fields, index));
}

int64_t TDisposerBase::FieldInt64(const std::vector<std::string>& fields, size_t index) {
    return DecimalToInt64(Field(fields, index));
}

bool TDisposerBase::FieldFlag(const std::vector<std::string>& fields, size_t index) {
    return FieldInt(fields, index) != 0;
}

bool TDisposerBase::FieldIsOne(const std::vector<std::string>& fields, size_t index) {
    return Field(fields, index) == "1";
}

std::string TDisposerBase::JoinAllFields(const std::vector<std::string>& fields) {
    std::string joined = Join(fields, 0);
    return joined.empty() ? std::string("未知的错误！") : joined;
}

std::string TDisposerBase::JoinFieldsFrom(const std::vector<std::string>& fields, size_t first) {
    return Join(fields, first);
}

TStringArray TDisposerBase::FieldsToArray(const std::vector<std::string>& fields, size_t first) {
    if (first >= fields.size()) return {};
    return TStringArray(fields.begin() + static_cast<std::ptrdiff_t>(first), fields.end());
}

TDiamondType TDisposerBase::ParseDiamondList(const std::string& text) {
    TDiamondType list;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t separator = rest.find(kListSeparator[0]);
        const std::string_view piece = rest.substr(0, separator);
        if (piece.empty()) break;
        list.push_back(DecimalToInt(piece));
        if (separator == std::string_view::npos) break;
        rest.remove_prefix(separator + 1);
    }
    return list;
}

}  // namespace morvek
