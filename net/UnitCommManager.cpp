/*
 * Wraps one connection and its packet-check packer. It sends only while connected, and it resets
 * the packer's sequence and the cipher whenever it connects or disconnects.
 */
#include "net/UnitCommManager.h"

#include "foundation/Exception.h"
#include "net/Gamemd5.h"

namespace morvek {
namespace {

// The bracketed message name after the flag, for the error log.
std::string MessageName(const std::string& text) {
    const size_t open = text.find('[');
    const size_t close = text.find(']');
    // "0012[Login]x" gives "[Login]"; a missing bracket, or "]" before "[", gives an empty name.
    return open < close && close != std::string::npos ? text.substr(open, close - open + 1) : "";
}

}  // namespace

VCommManager::VCommManager(const TCommLinkInfo& linkInfo) : Comm(std::make_unique<VIndyComm>()), LinkInfo(linkInfo) {}

VCommManager::~VCommManager() = default;

void VCommManager::Send(const std::string& text) {
    if (GetState() != 2) return;
    CommLogTaps().LogSend(text);
    std::string frame;
    try {
        frame = CheckPacker.Pack(text);
    } catch (const Exception&) {
        WriteCommErrorLog(" Send Error frame too long:" + MessageName(text) + " " +
                          std::to_string(1 + text.size() + kPacketCheckSize));
        return;
    }
    Comm->Send(frame);
}

void VCommManager::ResetConnectionState() {
    CheckPacker.ResetSequence();
    Comm->SetCipher(nullptr);
}

void VCommManager::ConnectWith(const TCommLinkInfo& linkInfo) {
    if (GetState() != 0) {
        const std::weak_ptr<void> alive = Comm->Alive();
        // Disconnect may end with this manager freed along with its connection; an expired token
        // means no member may be touched afterwards.
        Disconnect();
        if (alive.expired()) return;
    }
    ResetConnectionState();
    Comm->LinkInfo = linkInfo;
    Comm->Connect();
}

void VCommManager::Disconnect() {
    ResetConnectionState();
    Comm->Disconnect();
}

}  // namespace morvek
