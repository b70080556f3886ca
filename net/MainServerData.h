#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "net/InServerType.h"

// The logon data that login, the server list and the hall hand on, and the process-wide game state.
namespace morvek {

struct TMainServerFields {
    std::string UserName;
    std::string Password;
    uint8_t PasswordIsPlain = 0;
    std::string Text;
    TAutoTransferServerInfo AutoTransfer;
    TServerInfo Server;  // the server connected to
    std::string Version;
    std::string GameCode;
    std::array<uint8_t, 16> Key{};  // the connection key
    std::vector<TServerInfo> Servers;
    int32_t ChosenServer = 0;  // index into Servers
    TtagUser User;             // the player
    std::vector<std::string> Friends;
    std::vector<std::string> Managers;
    int32_t LogonNumber1 = 0;
    int32_t LogonNumber2 = 0;
    std::string LogonText;
    std::vector<std::string> BadMen;
    std::string RegionText;
    std::string BankMoneyText;
    uint8_t Associator = 0;
    TConsortiaInfo Consortia;
    std::string BindMailText;
};

// The password and the key live in memory only: every copy overwrites them with zeros when it is
// cleared, assigned over or destroyed, and nothing here writes them anywhere.
struct TtagMainServerData : TMainServerFields {
    TtagMainServerData() = default;
    TtagMainServerData(const TtagMainServerData&) = default;
    TtagMainServerData& operator=(const TtagMainServerData& other);
    ~TtagMainServerData();

    // Everything empty again, the secrets overwritten first.
    void Clear();

private:
    void WipeSecrets();
};

// The one instance of the process, finalised at program end.
TtagMainServerData& MainServerData();

// 1 while the player takes part in a game.
void SetInGameFlag(uint8_t flag);
uint8_t GetInGameFlag();

}  // namespace morvek
