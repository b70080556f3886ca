/*
 * Keeps a list of handler entries for each shortcut, in the order they were added, and a count of
 * entries for each target so that removals for an unknown target return at once. Each entry
 * carries a serial, which lets Trigger walk a copy of a list and still skip entries removed
 * meanwhile. life_ lets Trigger notice that a handler destroyed the engine. When asked, the engine
 * installs itself as the application's shortcut handler through a plain function thunk that
 * carries this pointer.
 */
#include "sprites/ShortCutEngine.h"

#include <algorithm>

namespace morvek {
namespace {

// Casts the data pointer back to the engine it was registered with.
void ApplicationThunk(void* data, uint16_t key, TShiftState shift, bool& handled) {
    static_cast<VShortCutEngine*>(data)->AppShortCut(key, shift, handled);
}

}  // namespace

VShortCutEngine::VShortCutEngine(bool HookApplication) : HookApplication(HookApplication) {
    if (HookApplication) platform::SetApplicationShortCutHandler({&ApplicationThunk, this});
}

VShortCutEngine::~VShortCutEngine() {
    // Only our own hook is cleared: a handler installed since then stays.
    const platform::TApplicationShortCutHandler ours{&ApplicationThunk, this};
    if (HookApplication && platform::GetApplicationShortCutHandler() == ours)
        platform::SetApplicationShortCutHandler({});
}

void VShortCutEngine::AddShortCut(void* Target, TShortCut ShortCut, TShortCutHandler Handler) {
    ++TargetCounts[Target];
    // Serials only grow, so an entry removed and added again during a Trigger gets a new serial
    // and is not called by that Trigger.
    ShortCuts[ShortCut].push_back(TEntry{Target, Handler, nextSerial_++});
}

void VShortCutEngine::RemoveShortCut(void* Target, TShortCut ShortCut) {
    const auto count = TargetCounts.find(Target);
    if (count == TargetCounts.end()) return;
    const auto found = ShortCuts.find(ShortCut);
    if (found == ShortCuts.end()) return;
    std::vector<TEntry>& entries = found->second;
    const auto removed =
        std::remove_if(entries.begin(), entries.end(), [&](const TEntry& e) { return e.Target == Target; });
    // remove_if moved the target's entries to the tail, and their number comes off the target's
    // count before they are erased.
    count->second -= int32_t(entries.end() - removed);
    entries.erase(removed, entries.end());
    // Empty lists and zero counts are erased, so find and TargetCount see no trace of them.
    if (entries.empty()) ShortCuts.erase(found);
    if (count->second <= 0) TargetCounts.erase(count);
}

void VShortCutEngine::RemoveTarget(void* Target) {
    if (TargetCounts.erase(Target) == 0) return;
    for (auto it = ShortCuts.begin(); it != ShortCuts.end();) {
        std::erase_if(it->second, [&](const TEntry& e) { return e.Target == Target; });
        it = it->second.empty() ? ShortCuts.erase(it) : std::next(it);
    }
}

std::string VShortCutEngine::ShortCutToText(TShortCut ShortCut) { return morvek::ShortCutToText(ShortCut); }

TShortCut VShortCutEngine::TextToShortCut(std::string_view Text) { return morvek::TextToShortCut(Text); }

TShortCut VShortCutEngine::ShortCut(uint16_t Key, TShiftState Shift) { return morvek::ShortCut(Key, Shift); }

void VShortCutEngine::Trigger(TShortCut ShortCut) {
    const auto found = ShortCuts.find(ShortCut);
    if (found == ShortCuts.end()) return;
    // A copy, because handlers may add or remove entries and so change the stored vector.
    const std::vector<TEntry> entries = found->second;
    const std::weak_ptr<char> alive = life_;
    for (const TEntry& entry : entries) {
        const auto now = ShortCuts.find(ShortCut);
        if (now == ShortCuts.end()) return;
        const bool registered = std::any_of(now->second.begin(), now->second.end(),
                                            [&](const TEntry& e) { return e.Serial == entry.Serial; });
        if (!registered) continue;
        if (entry.Handler) entry.Handler(entry.Target, ShortCut);
        // The weak pointer expires with the engine, so nothing touches its members after a handler
        // destroyed it.
        if (alive.expired()) return;
    }
}

void VShortCutEngine::AppShortCut(uint16_t Key, TShiftState Shift, bool&) {
    const TShortCut shortCut = ShortCut(Key, Shift);
    if (shortCut != 0) Trigger(shortCut);
}

int32_t VShortCutEngine::TargetCount(void* Target) const {
    const auto found = TargetCounts.find(Target);
    return found == TargetCounts.end() ? 0 : found->second;
}

}  // namespace morvek
