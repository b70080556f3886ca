/*
 * A byte stream cipher over the 16-byte state TMyDesKey, which both encipher and decipher advance.
 * Run first handles length % 4 bytes, then whole groups of 4. Before the remainder and before each
 * group, MyDesStep mixes the state with a running value a. Each enciphered byte feeds back into a
 * in both directions, so deciphering from the same starting state repeats the same state changes.
 * Key setup either enciphers a padded string from the fixed start words or takes 16 listed byte
 * values as they are.
 */
#include "net/MyDes.h"

#include <bit>
#include <charconv>
#include <vector>

#include "foundation/Exception.h"
#include "net/MyDesConstants.h"

namespace morvek {
namespace {

// A cipher byte read as a signed 8-bit value, widened to 32 bits.
uint32_t Sx(uint8_t c) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c))); }

uint8_t Low(uint32_t a) { return static_cast<uint8_t>(a); }

// One byte under the additive offset and the mask of its position: c = (p + add) xor mask. The
// input byte is read before the output is written, so both directions work in place. Returns the
// enciphered byte, which drives the running value in both directions.
template <bool Encipher>
uint8_t Apply(const uint8_t* in, uint8_t* out, size_t i, uint8_t add, uint8_t mask) {
    const uint8_t x = in[i];
    const auto c = static_cast<uint8_t>(Encipher ? (x + add) ^ mask : x);
    out[i] = Encipher ? c : static_cast<uint8_t>((x ^ mask) - add);
    return c;
}

template <bool Encipher>
void Run(const uint8_t* in, uint8_t* out, size_t length, TMyDesKey& s) {
    // a is local to the call, while the state words carry over. Each call takes its own remainder
    // first, so the same bytes split across calls are grouped differently.
    uint32_t a = s.W[0] ^ kMyDesC0;
    // For length 10, r is 2. Byte 0 uses offset s0 and mask s3, byte 1 uses offset s1 and mask s2,
    // and then the groups start at bytes 2 and 6.
    const size_t r = length % 4;
    if (r > 0) {
        // One step covers the whole remainder; for a length that is a multiple of 4 no remainder
        // step runs.
        MyDesStep(a, s);
        for (size_t i = 0; i < r; ++i) {
            const int tap = static_cast<int>(i);
            const uint8_t c = Apply<Encipher>(in, out, i, s.Tap(tap), s.Tap(3 - tap));
            a = ((a << 4) + Sx(c)) ^ s.W[a & 3];
        }
    }
    for (size_t k = r; k < length; k += 4) {
        MyDesStep(a, s);
        // The taps are read once per group, after the step, so all four bytes share s0..s3 while a
        // changes between them.
        const uint8_t s0 = s.Tap(0), s1 = s.Tap(1), s2 = s.Tap(2), s3 = s.Tap(3);
        uint8_t c = Apply<Encipher>(in, out, k, static_cast<uint8_t>(Low(a) + s0), s1);
        a = ((a << 4) - Sx(c)) ^ s.W[3];
        c = Apply<Encipher>(in, out, k + 1, static_cast<uint8_t>(s1 - Low(a)), s2);
        a = (a << 4) + Sx(c) - s.W[2];
        c = Apply<Encipher>(in, out, k + 2, static_cast<uint8_t>(Low(a) - s2), s3);
        a = ((a << 4) - Sx(c)) ^ s.W[1];
        c = Apply<Encipher>(in, out, k + 3, static_cast<uint8_t>(0u - Low(a) - s3), s0);
        a = (a << 4) + Sx(c) + s.W[0];
    }
}

// Strict decimal (an optional "-", digits, the 32-bit range), cut to its low byte.
uint8_t ParseByteValue(const std::string& piece) {
    int32_t value = 0;
    const char* last = piece.data() + piece.size();
    // from_chars takes a leading "-" but no "+" or spaces, and an empty piece fails. "-1" gives
    // 255 and "256" gives 0.
    const auto [end, error] = std::from_chars(piece.data(), last, value);
    if (error != std::errc() || end != last) throw Exception("'" + piece + "' is not a valid integer value");
    return static_cast<uint8_t>(value);
}

}  // namespace

TMyDesKey TMyDesKey::FromBytes(const std::array<uint8_t, 16>& bytes) {
    TMyDesKey key;
    // The key starts at zero, so or-ing in the bytes builds each word with byte 0 as W[0]'s low
    // byte.
    for (size_t i = 0; i < 16; ++i) key.W[i / 4] |= static_cast<uint32_t>(bytes[i]) << (8 * (i % 4));
    return key;
}

std::array<uint8_t, 16> TMyDesKey::Bytes() const {
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(W[i / 4] >> (8 * (i % 4)));
    return bytes;
}

void MyDesMixWord(uint32_t& word, uint32_t value, unsigned rotate) {
    word = value + std::rotl(value ^ word, static_cast<int>(rotate));
}

void MyDesStep(uint32_t a, TMyDesKey& s) {
    uint32_t t = a;
    MyDesMixWord(s.W[0], t ^ s.W[1], kMyDesR[0]);
    t += kMyDesK[0];
    MyDesMixWord(s.W[1], s.W[2] - t, kMyDesR[1]);
    t += kMyDesK[1];
    MyDesMixWord(s.W[2], s.W[3] ^ t, kMyDesR[2]);
    t += kMyDesK[2];
    MyDesMixWord(s.W[3], s.W[0] + t, kMyDesR[3]);
}

void MyDesEncrypt(const uint8_t* source, uint8_t* destination, size_t length, TMyDesKey& state) {
    Run<true>(source, destination, length, state);
}

void MyDesDecrypt(const uint8_t* source, uint8_t* destination, size_t length, TMyDesKey& state) {
    Run<false>(source, destination, length, state);
}

void MyDesKeyFromString(const std::string& text, TMyDesKey& state) {
    std::vector<uint8_t> buffer(text.begin(), text.end());
    // The length byte is the size mod 256, and the 15 zeros that follow make the input n + 16
    // bytes long.
    buffer.push_back(static_cast<uint8_t>(text.size()));
    buffer.resize(buffer.size() + 15, 0);
    // Starting from the fixed words makes the result independent of what the state held before.
    state.W = kMyDesI;
    MyDesEncrypt(buffer.data(), buffer.data(), buffer.size(), state);
}

void MyDesKeyFromByteList(const std::string& text, TMyDesKey& state) {
    std::array<uint8_t, 16> bytes{};
    size_t start = 0;
    for (size_t i = 0; i < 16; ++i) {
        // For "1,2", start becomes 4 after the second value, so the third throws. For "1," the
        // third piece is empty and ParseByteValue throws. Values past the sixteenth are ignored.
        if (start > text.size()) throw Exception("The byte list holds fewer than 16 values");
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        bytes[i] = ParseByteValue(text.substr(start, end - start));
        start = end + 1;
    }
    // The state is assigned only after all 16 values parse, so a throw leaves it unchanged.
    state = TMyDesKey::FromBytes(bytes);
}

}  // namespace morvek
