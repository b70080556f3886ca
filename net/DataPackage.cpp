/*
 * Frames connection texts behind a four-digit hexadecimal length and reads them back.
 * TPackIDDataPack puts a one-byte sequence number before each text and leaves the framing to its
 * subclasses. TDataPackCheck appends a packet check to the body and verifies it when reading;
 * TDataPackDirect frames the text alone.
 */
#include "net/DataPackage.h"

#include <cstdio>

#include "foundation/Exception.h"
#include "net/Gamemd5.h"

namespace morvek {

std::string FrameLengthText(size_t n) {
    if (n > kMaxFrameLength) throw Exception("Frame too long: " + std::to_string(n));
    char digits[5];
    // Five bytes hold four digits and the terminator; 300 becomes "012C".
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(n));
    return digits;
}

size_t ParseFrameLength(const std::string& digits) {
    const auto invalid = [] { return Exception("Invalid frame length"); };
    if (digits.size() != 4) throw invalid();
    size_t n = 0;
    for (char c : digits) {
        int value = -1;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        if (value < 0) throw invalid();
        // Example: "012C" gives ((0*16+1)*16+2)*16+12 = 300.
        n = n * 16 + static_cast<size_t>(value);
    }
    return n;
}

int TPackIDDataPack::NextSequence() {
    const int current = Sequence;
    // At 255 this returns 255 and leaves 1, so 0 is never handed out.
    Sequence = current + 1 >= 256 ? 1 : current + 1;
    return current;
}

std::string TPackIDDataPack::Pack(const std::string& text) {
    // Frame runs before the counter moves, so a text that throws keeps Sequence as it was. With
    // Sequence 5, the byte 5 leads the text.
    std::string frame = Frame(static_cast<char>(Sequence) + text);
    NextSequence();
    return frame;
}

std::string TDataPackCheck::Frame(const std::string& text) {
    // The check covers the sequence byte and the text, and is counted in the length.
    const std::string body = text + GamePacketCheckStr(text);
    return FrameLengthText(body.size()) + body;
}

std::string TDataPackCheck::Unframe(IDataReader& reader) {
    const std::string body = reader.ReadString(ParseFrameLength(reader.ReadString(4)));
    // A body too short to hold a check, or one whose last kPacketCheckSize bytes differ from the
    // check of the rest, gives an empty text rather than an exception.
    if (body.size() < kPacketCheckSize) return "";
    std::string text = body.substr(0, body.size() - kPacketCheckSize);
    return body.compare(text.size(), kPacketCheckSize, GamePacketCheckStr(text)) == 0 ? text : "";
}

std::string TDataPackDirect::Frame(const std::string& text) { return FrameLengthText(text.size()) + text; }

std::string TDataPackDirect::Unframe(IDataReader& reader) {
    return reader.ReadString(ParseFrameLength(reader.ReadString(4)));
}

}  // namespace morvek
