/*
 * Passes a login record from one process to another through a named shared-memory block.
 * TPasswordServer holds the byte-level helpers for the record image: zero-padded 64-byte text
 * fields and little-endian int32 values at fixed offsets, plus decryption with a key built from
 * the system volume serial. TPasswordCom fills its record image through the setters; WriteShared
 * then copies it into a block named by a prefix and the current seconds since boot, and WaitRead
 * polls the block's read flag until the reader sets it or the count runs out. The reader's
 * ReadShared rebuilds candidate names for the current and earlier seconds, and the block-name
 * field inside the block confirms a match.
 */
#include "foundation/UnitPassword.h"

#include <string.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "foundation/CommonTool.h"
#include "foundation/MyCrypt.h"
#include "foundation/MyCryptConstants.h"

namespace morvek {

namespace {

constexpr uint32_t kPollMs = 10;
constexpr uint32_t kWaitLimitMs = 20000;
constexpr int kReadTries = 500;
constexpr size_t kRandomIdLength = 10;

// The read flag lives in memory that another process writes.
std::atomic_ref<int32_t> ReadFlag(void* block) {
    // atomic_ref is used because the other process reads or writes this flag while the block is
    // mapped in both.
    return std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(static_cast<uint8_t*>(block) + kReadFlagOffset));
}

void RealSleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

std::string TPasswordServer::GetMachineKey(const platform::SystemInfo& info) {
    char key[9];
    // Nine bytes hold eight hex digits plus the terminator; a serial of 0x1A2B gives "00001A2B".
    std::snprintf(key, sizeof key, "%08X", GetSystemVolumeSerial(info));
    return key;
}

bool TPasswordServer::DecryptWithMachineKey(std::string& cipher, std::string& plain, const platform::SystemInfo& info) {
    try {
        plain = DecryptString(cipher, GetMachineKey(info));
        // The cipher is wiped only after a successful decryption; on an exception it is left as
        // given and plain is emptied.
        explicit_bzero(cipher.data(), cipher.size());
        cipher.clear();
        return true;
    } catch (...) {
        plain.clear();
        return false;
    }
}

void TPasswordServer::WriteField(std::string_view text, uint8_t* field) {
    // Zeroing first gives the padding ReadField stops at; a text of exactly 64 bytes leaves no
    // zero, which FieldLength handles.
    std::memset(field, 0, kPasswordFieldSize);
    const std::string_view cut = CutGbk(text, kPasswordFieldSize);
    std::memcpy(field, cut.data(), cut.size());
}

size_t TPasswordServer::FieldLength(const uint8_t* field) {
    const void* zero = std::memchr(field, 0, kPasswordFieldSize);
    // "abc" gives 3; a field with no zero byte gives 64.
    return zero == nullptr ? kPasswordFieldSize : static_cast<size_t>(static_cast<const uint8_t*>(zero) - field);
}

std::string TPasswordServer::ReadField(const uint8_t* field) {
    return std::string(reinterpret_cast<const char*>(field), FieldLength(field));
}

void TPasswordServer::WriteInt32(int32_t value, uint8_t* field) {
    const auto bits = static_cast<uint32_t>(value);
    // Low byte first: 0x01020304 is stored as 04 03 02 01, and -1 as FF FF FF FF.
    for (int i = 0; i < 4; ++i) field[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t TPasswordServer::ReadInt32(const uint8_t* field) {
    return static_cast<int32_t>(uint32_t{field[0]} | uint32_t{field[1]} << 8 | uint32_t{field[2]} << 16 |
                                uint32_t{field[3]} << 24);
}

TPasswordCom::TPasswordCom(const platform::Clock& clock, SleepFunction sleep)
    : clock_(clock), sleep_(sleep ? std::move(sleep) : SleepFunction(RealSleep)) {}

// Wipes the password and the other fields held in the image.
TPasswordCom::~TPasswordCom() { explicit_bzero(record_.data(), record_.size()); }

std::string TPasswordCom::MakeRandomID() {
    std::string id;
    for (size_t i = 0; i < kRandomIdLength; ++i)
        id.push_back(mycrypt::kIdAlphabet[RandomInt(mycrypt::kIdDrawnCharacters)]);
    return id;
}

std::string TPasswordCom::MakeBlockName(std::string_view prefix) const {
    // Prefix "AB" at 12345 seconds since boot gives "AB12345".
    return (prefix.empty() ? MakeRandomID() : std::string(prefix)) + std::to_string(GetBootSeconds());
}

bool TPasswordCom::WriteShared(const std::string& blockName) {
    // Any block held from an earlier call is closed first, so only one is held at a time.
    CloseFileMappingView(writerMapping_, writerView_);
    writerMapping_ = CreateFileMappingView(kPagingFile, writerView_, true, kPasswordRecordSize, blockName);
    if (!writerMapping_) return false;
    // The flag is cleared and the name stored in the image before the copy, so the block is
    // complete when it first holds data.
    TPasswordServer::WriteInt32(0, record_.data() + kReadFlagOffset);
    TPasswordServer::WriteField(blockName, record_.data() + kBlockNameOffset);
    std::memcpy(writerView_, record_.data(), record_.size());
    return true;
}

void TPasswordCom::WaitRead() {
    waitedMs_ = 0;
    while (writerMapping_) {
        // waitedMs_ counts only the pauses, so the limit is reached after 2000 polls, however long
        // each pause really takes.
        if (ReadFlag(writerView_).load() != 0 || waitedMs_ >= kWaitLimitMs) {
            CloseFileMappingView(writerMapping_, writerView_);
            return;
        }
        sleep_(kPollMs);
        waitedMs_ += kPollMs;
    }
}

bool TPasswordCom::ReadShared(std::string_view prefix, TPasswordRecord& record) {
    int64_t seconds = GetBootSeconds();
    // The writer named its block at or before now, so the seconds count down, covering the last
    // 500 seconds.
    for (int attempt = 0; attempt < kReadTries; ++attempt, --seconds) {
        const std::string name = std::string(prefix) + std::to_string(seconds);
        auto block = platform::SharedMemory::OpenExisting(name, kPasswordRecordSize, true);
        if (!block) continue;
        std::memcpy(record.data(), block->Data(), record.size());
        // A block holding a different name is not the one written for this name and is skipped.
        if (TPasswordServer::ReadField(record.data() + kBlockNameOffset) != name) continue;
        // Setting -1 is what ends the writer's WaitRead.
        ReadFlag(block->Data()).store(-1);
        // Removing the name keeps a later reader from finding the same block; the mapping itself
        // is held until readerMapping_ is replaced or destroyed.
        block->Unlink();
        readerMapping_ = std::move(block);
        return true;
    }
    // A block copied out but rejected may have left bytes in the record, so a miss wipes it.
    explicit_bzero(record.data(), record.size());
    return false;
}

}  // namespace morvek
