#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A hexadecimal codec and the program's own small stream cipher. Its key text for passwords is the
// machine key, so an enciphered password is only useful on the machine that made it; the replay
// file enciphers its logs with it too, keyed by the recorder's name.
namespace morvek {

// Upper-case hexadecimal, two digits a byte, high digit first.
std::string StrToHex(std::string_view text);
std::string BufToHex(const void* bytes, size_t count);

// One byte per pair of characters, (value of first * 16 + value of second) mod 256, where "0"-"9"
// count 0-9, letters 10-35 in either case and anything else 0. An odd last character is ignored.
std::string HexToStr(std::string_view hex);
// The same into a caller's buffer of at least hex.size() / 2 bytes; returns the bytes written.
size_t HexToBuf(std::string_view hex, uint8_t* buffer);

// The prepared key: the key text followed by its length in decimal (and a blank when that is odd),
// mixed in place.
std::string MakeCryptKey(std::string_view key);

// The key stream depends on the cipher bytes, so deciphering needs the text from its start.
void DecryptBuffer(const uint8_t* cipher, size_t count, std::string_view key, uint8_t* plain);
std::string DecryptString(std::string_view cipher, std::string_view key);
// The mirror of DecryptBuffer: what the launcher does to passwords and the replay file to its logs.
void EncryptBuffer(const uint8_t* plain, size_t count, std::string_view key, uint8_t* cipher);
std::string EncryptString(std::string_view plain, std::string_view key);

}  // namespace morvek
