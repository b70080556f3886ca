#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace morvek {

// What Unframe reads from: exactly n characters, blocking.
class IDataReader {
public:
    virtual ~IDataReader() = default;
    virtual std::string ReadString(size_t n) = 0;
};

// The packer interface of a connection manager.
class IDataPack {
public:
    virtual ~IDataPack() = default;
    virtual std::string Pack(const std::string& text) = 0;
    virtual std::string Unpack(IDataReader& reader) = 0;
};

// The four length digits hold at most this many characters.
inline constexpr size_t kMaxFrameLength = 0xFFFF;

// n as four upper-case hexadecimal digits; throws for n above kMaxFrameLength.
std::string FrameLengthText(size_t n);
// Four hexadecimal digits of either case as a number; anything else throws.
size_t ParseFrameLength(const std::string& digits);

// Numbers its frames 1, 2, ..., 255, 1, ... (never 0); one counter per connection manager.
class TPackIDDataPack : public IDataPack {
public:
    int Sequence = 1;

    int NextSequence();
    void ResetSequence() { Sequence = 1; }
    // The sequence byte followed by the text, framed. A text too long to frame throws before it
    // takes a number.
    std::string Pack(const std::string& text) override;
    std::string Unpack(IDataReader& reader) override { return Unframe(reader); }

    virtual std::string Frame(const std::string& text) = 0;
    virtual std::string Unframe(IDataReader& reader) = 0;
};

// Length, then the body (sequence byte, flag, text) and its eight-byte packet check.
class TDataPackCheck : public TPackIDDataPack {
public:
    std::string Frame(const std::string& text) override;
    // The body without its check, or "" when the check is wrong or the body is shorter than one.
    std::string Unframe(IDataReader& reader) override;
};

// Length only.
class TDataPackDirect : public TPackIDDataPack {
public:
    std::string Frame(const std::string& text) override;
    std::string Unframe(IDataReader& reader) override;
};

}  // namespace morvek
