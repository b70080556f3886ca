#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/Q_Types.h"
#include "platform/Clock.h"
#include "platform/SystemInfo.h"

// Hands a login from one process to another (the client and the platform launcher) through a
// named shared-memory block of 848 bytes, little-endian, text fields of 64 zero-padded bytes.
namespace morvek {

inline constexpr size_t kPasswordRecordSize = 848;
inline constexpr size_t kPasswordFieldSize = 64;
inline constexpr size_t kUserNameOffset = 0;
inline constexpr size_t kPasswordOffset = 64;     // as the writer holds it
inline constexpr size_t kReadFlagOffset = 128;    // int32: 0 when written, the reader sets -1
inline constexpr size_t kBlockNameOffset = 132;   // the reader's proof that it opened the right block
inline constexpr size_t kServerNameOffset = 196;  // the server to enter after login
inline constexpr size_t kServerHostOffset = 260;
inline constexpr size_t kServerPortOffset = 324;   // int32
inline constexpr size_t kServerGroupOffset = 328;  // int32
inline constexpr size_t kServerIndexOffset = 332;  // int32; 336-847 reserved, zero

using TPasswordRecord = std::array<uint8_t, kPasswordRecordSize>;

class TPasswordServer {
public:
    // The machine key: GetSystemVolumeSerial as 8 upper-case hexadecimal digits.
    static std::string GetMachineKey(const platform::SystemInfo& info = platform::HostSystemInfo());
    // Deciphers the (hex-decoded) cipher text with the machine key and clears it; never raises.
    static bool DecryptWithMachineKey(std::string& cipher, std::string& plain,
                                      const platform::SystemInfo& info = platform::HostSystemInfo());

    // Zeroes the 64-byte field and copies the text into it, cut to 64 bytes between characters.
    static void WriteField(std::string_view text, uint8_t* field);
    // The text up to the first zero byte, or all 64 bytes.
    static std::string ReadField(const uint8_t* field);
    static size_t FieldLength(const uint8_t* field);

    static void WriteInt32(int32_t value, uint8_t* field);
    static int32_t ReadInt32(const uint8_t* field);
};

class TPasswordCom {
public:
    using SleepFunction = std::function<void(uint32_t ms)>;

    // The clock gives the seconds since boot that name the blocks; `sleep` is WaitRead's pause.
    explicit TPasswordCom(const platform::Clock& clock = platform::SystemClock(), SleepFunction sleep = {});
    ~TPasswordCom();  // wipes the record image
    TPasswordCom(const TPasswordCom&) = delete;
    TPasswordCom& operator=(const TPasswordCom&) = delete;

    // Writer side, in the order of the exiting client.
    void SetUserName(std::string_view name) { TPasswordServer::WriteField(name, record_.data() + kUserNameOffset); }
    void SetPassword(std::string_view password) {
        TPasswordServer::WriteField(password, record_.data() + kPasswordOffset);
    }
    void SetServerHost(std::string_view host) { TPasswordServer::WriteField(host, record_.data() + kServerHostOffset); }
    void SetServerName(std::string_view name) { TPasswordServer::WriteField(name, record_.data() + kServerNameOffset); }
    void SetServerPort(int32_t port) { TPasswordServer::WriteInt32(port, record_.data() + kServerPortOffset); }
    void SetServerGroup(int32_t group) { TPasswordServer::WriteInt32(group, record_.data() + kServerGroupOffset); }
    void SetServerIndex(int32_t index) { TPasswordServer::WriteInt32(index, record_.data() + kServerIndexOffset); }

    // 10 characters of the identifier alphabet.
    static std::string MakeRandomID();
    // prefix + the seconds since boot; an empty prefix becomes a new identifier.
    std::string MakeBlockName(std::string_view prefix) const;
    // Creates the block (0600; or opens this user's block of that name) and copies the record into it.
    bool WriteShared(const std::string& blockName);
    // Polls every 10 ms until the reader marks the block (any non-zero flag) or 20 000 ms are
    // counted, then closes the block, which removes it. Returns at once when no block is held.
    void WaitRead();

    // Reader side: tries the names prefix + N for N = the seconds since boot, N-1, ... (500 names);
    // a block of this user whose block-name field equals the name tried is copied out, marked as
    // read and its name removed. Creates nothing. False (and an empty record) when none matches.
    bool ReadShared(std::string_view prefix, TPasswordRecord& record);

    int64_t GetBootSeconds() const { return clock_.TickCount() / 1000; }
    const TPasswordRecord& Record() const { return record_; }
    uint32_t WaitedMs() const { return waitedMs_; }

private:
    const platform::Clock& clock_;
    SleepFunction sleep_;
    TPasswordRecord record_{};
    TFileMappingHandle writerMapping_;
    void* writerView_ = nullptr;
    std::unique_ptr<platform::SharedMemory> readerMapping_;
    uint32_t waitedMs_ = 0;
};

}  // namespace morvek
