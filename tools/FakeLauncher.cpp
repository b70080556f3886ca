// Stand-in for the platform launcher, the other side of the login hand-off.
//
// Receive role (any command line but the one below), as the client starts it on exit: writes its
// arguments to "fake_launcher.record" beside itself; for an argument with "RondomID=<id>" it reads
// the hand-off block, writes its fields (text fields in hexadecimal) and marks it as read.
//
// Write role, "fake_launcher --write <program> <user> <password>", as it starts the client: writes a
// block with the user and the hex of the password enciphered with the machine key, starts <program>
// with [its own path, "RondomID=<id>"] and waits for the block to be read. Exits 0 only if it was.
#include <cstring>
#include <fstream>
#include <string>

#include "foundation/MyCrypt.h"
#include "foundation/UnitPassword.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace {

using namespace morvek;

constexpr std::string_view kIdKey = "RondomID=";

std::string SelfPath() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

int Receive(int argc, char** argv) {
    std::ofstream record(platform::Paths::ProgramFolder() + "fake_launcher.record", std::ios::binary);
    for (int i = 1; i < argc; ++i) {
        record << "arg=" << argv[i] << "\n";
        const char* key = std::strstr(argv[i], kIdKey.data());
        if (key == nullptr) continue;
        const std::string id = std::string(key + kIdKey.size()).substr(0, 10);
        TPasswordCom com;
        TPasswordRecord block{};
        if (!com.ReadShared(id, block)) {
            record << "read=0\n";
            continue;
        }
        const auto text = [&](size_t offset) { return StrToHex(TPasswordServer::ReadField(block.data() + offset)); };
        const auto number = [&](size_t offset) { return TPasswordServer::ReadInt32(block.data() + offset); };
        record << "read=1\nuser=" << text(kUserNameOffset) << "\npassword=" << text(kPasswordOffset)
               << "\nblock=" << text(kBlockNameOffset) << "\nserver=" << text(kServerNameOffset)
               << "\nhost=" << text(kServerHostOffset) << "\nport=" << number(kServerPortOffset)
               << "\ngroup=" << number(kServerGroupOffset) << "\nindex=" << number(kServerIndexOffset) << "\n";
    }
    return record ? 0 : 1;
}

int Write(const std::string& program, const std::string& user, const std::string& password) {
    TPasswordCom com;
    com.SetUserName(user);
    com.SetPassword(StrToHex(EncryptString(password, TPasswordServer::GetMachineKey())));
    const std::string id = TPasswordCom::MakeRandomID();
    if (!com.WriteShared(com.MakeBlockName(id))) return 2;
    if (platform::HostProcesses().Spawn(program, {SelfPath(), std::string(kIdKey) + id}, "") < 0) return 3;
    com.WaitRead();
    return com.WaitedMs() < 20000 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--write") == 0) return Write(argv[2], argv[3], argv[4]);
    return Receive(argc, argv);
}
