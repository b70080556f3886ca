#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/Method.h"
#include "foundation/unitInter.h"
#include "platform/Input.h"

namespace morvek {

// Called with the target it was registered for and the shortcut that fired.
using TShortCutHandler = Method<void(void* Target, TShortCut ShortCut)>;

class IShortCutEngine {
public:
    virtual ~IShortCutEngine() = default;
    // Several entries, also of one target, may share a shortcut; each is called.
    virtual void AddShortCut(void* Target, TShortCut ShortCut, TShortCutHandler Handler) = 0;
    // Every entry of the target under the shortcut; nothing for an unknown target.
    virtual void RemoveShortCut(void* Target, TShortCut ShortCut) = 0;
    // Every entry of the target under any shortcut; nothing for an unknown target.
    virtual void RemoveTarget(void* Target) = 0;
    virtual std::string ShortCutToText(TShortCut ShortCut) = 0;
    virtual TShortCut TextToShortCut(std::string_view Text) = 0;
    virtual TShortCut ShortCut(uint16_t Key, TShiftState Shift) = 0;
};

class VShortCutEngine final : public VObject, public IShortCutEngine {
public:
    // Hooked, the engine is the application's shortcut handler until it is destroyed.
    explicit VShortCutEngine(bool HookApplication = false);
    ~VShortCutEngine() override;
    VShortCutEngine(const VShortCutEngine&) = delete;
    VShortCutEngine& operator=(const VShortCutEngine&) = delete;

    void AddShortCut(void* Target, TShortCut ShortCut, TShortCutHandler Handler) override;
    void RemoveShortCut(void* Target, TShortCut ShortCut) override;
    void RemoveTarget(void* Target) override;
    std::string ShortCutToText(TShortCut ShortCut) override;
    TShortCut TextToShortCut(std::string_view Text) override;
    TShortCut ShortCut(uint16_t Key, TShiftState Shift) override;

    // Calls every entry under the shortcut in the order they were added. An entry removed by an
    // earlier handler is not called; a handler may free the engine.
    void Trigger(TShortCut ShortCut);
    // The application's handler: a non-zero shortcut is triggered; Handled is left as it was.
    void AppShortCut(uint16_t Key, TShiftState Shift, bool& Handled);

    // The number of entries of the target (0 when it has none).
    int32_t TargetCount(void* Target) const;

private:
    struct TEntry {
        void* Target;
        TShortCutHandler Handler;
        uint64_t Serial;  // tells a trigger whether an entry it copied is still registered
    };

    bool HookApplication;
    std::map<TShortCut, std::vector<TEntry>> ShortCuts;
    std::unordered_map<void*, int32_t> TargetCounts;
    uint64_t nextSerial_ = 0;
    std::shared_ptr<char> life_ = std::make_shared<char>();
};

}  // namespace morvek
