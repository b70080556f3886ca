/*
 * Computes the eight-byte packet check: MD5 started from the given chaining words, keeping
 * selected digest bytes. The text form returns those bytes as raw characters, NULs included.
 */
#include "net/Gamemd5.h"

#include "foundation/Md5.h"

namespace morvek {

std::array<uint8_t, kPacketCheckSize> GamePacketCheck(const void* buffer, size_t length,
                                                      const std::array<uint32_t, 4>& words) {
    Md5 md5(words);
    md5.Update(buffer, length);
    const Md5Digest d = md5.Final();
    return {d[0], d[3], d[4], d[7], d[9], d[12], d[13], d[14]};
}

std::string GamePacketCheckStr(const std::string& text) {
    // The text form always uses the default chaining words.
    const auto check = GamePacketCheck(text.data(), text.size());
    return std::string(check.begin(), check.end());
}

}  // namespace morvek
