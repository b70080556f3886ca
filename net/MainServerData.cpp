/*
 * Keeps the process-wide logon record and the in-game flag, and zeroes the password and key bytes
 * before assignment, Clear or destruction replaces them.
 */
#include "net/MainServerData.h"

#include <string.h>

namespace morvek {
namespace {

uint8_t inGame = 0;

void Wipe(std::string& text) {
    // clear only changes the length, so the characters are zeroed first; explicit_bzero is a write
    // the compiler may not drop.
    if (!text.empty()) explicit_bzero(text.data(), text.size());
    text.clear();
}

}  // namespace

TtagMainServerData& TtagMainServerData::operator=(const TtagMainServerData& other) {
    if (this != &other) {
        // Wiped before the copy, which may reuse the same buffers, writes over them.
        WipeSecrets();
        TMainServerFields::operator=(other);
    }
    return *this;
}

TtagMainServerData::~TtagMainServerData() { WipeSecrets(); }

void TtagMainServerData::Clear() {
    WipeSecrets();
    static_cast<TMainServerFields&>(*this) = TMainServerFields{};
}

void TtagMainServerData::WipeSecrets() {
    Wipe(Password);
    explicit_bzero(Key.data(), Key.size());
}

TtagMainServerData& MainServerData() {
    static TtagMainServerData data;
    return data;
}

void SetInGameFlag(uint8_t flag) { inGame = flag; }

uint8_t GetInGameFlag() { return inGame; }

}  // namespace morvek
