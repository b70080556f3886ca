// Bytes from a game server as the connection reads them: four length digits and that many bytes,
// frame after frame, each handed to the connection, which deciphers a "1111" body with the
// connection's key, and every frame it passes on parsed as the dispatcher parses a message text.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "net/DataPackage.h"
#include "net/GameMsg.h"
#include "net/MyDes.h"
#include "net/unitIndyComm.h"
#include "platform/MessageLoop.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

namespace {

constexpr size_t kFramesPerInput = 64;

class Listener : public ICommListener {
public:
    void Connected(IComm&) override {}
    void Disconnected(IComm&) override {}
    void Error(IComm&, const std::string&) override {}
    void DataReceived(IComm&, const std::string& frame) override {
        TGameMsg message;
        ParseGameMessage(frame.substr(std::min<size_t>(frame.size(), 8)), message);
    }
};

struct Connection {
    platform::MessageLoop loop;
    Listener listener;
    VIndyComm comm;
    Connection() {
        comm.SetListener(&listener);
        TMyDesKey key;
        MyDesKeyFromString("fuzz connection key", key);
        comm.SetCipher(&key);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Connection* connection = new Connection;  // one for the process, as one connection runs for hours
    test::FuzzInput input(data, size);
    if (input.Byte() & 1) {  // a connection without a key yet
        connection->comm.SetCipher(nullptr);
    } else {
        TMyDesKey key;
        MyDesKeyFromString("fuzz connection key", key);
        connection->comm.SetCipher(&key);
    }
    for (size_t i = 0; i < kFramesPerInput && input.Left() >= 4; ++i) {
        std::string frame(input.Take(4));
        size_t length = 0;
        try {
            length = ParseFrameLength(frame);
        } catch (const std::exception&) {
            return 0;  // the reader ends the connection with the error
        }
        if (input.Left() < length) return 0;  // the connection closed inside a frame
        frame += input.Take(length);
        connection->comm.HandleFrame(frame);
    }
    return 0;
}
