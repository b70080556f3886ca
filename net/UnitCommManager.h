#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net/DataPackage.h"
#include "net/MyDes.h"
#include "net/UnitCommInter.h"
#include "net/unitIndyComm.h"

namespace morvek {

// One game connection: the TCP connection, the packer of its outgoing frames and its settings.
class VCommManager : public VObject {
public:
    explicit VCommManager(const TCommLinkInfo& linkInfo);
    ~VCommManager();
    VCommManager(const VCommManager&) = delete;
    VCommManager& operator=(const VCommManager&) = delete;

    // Only when connected: the send tap, then the packed frame goes to the writer. Otherwise, and
    // for a text too long for one frame (one error-log line), the text is dropped.
    void Send(const std::string& text);
    uint8_t GetState() const { return Comm->GetState(); }
    void Connect() { ConnectWith(LinkInfo); }
    // Copies the info into the connection only; a connection that is not idle is ended first.
    void ConnectWith(const TCommLinkInfo& linkInfo);
    void Disconnect();
    void SetListener(ICommListener* listener) { Comm->SetListener(listener); }
    // A copy of the key deciphers every later "1111" frame of this connection.
    void SetCipher(const TMyDesKey& key) { Comm->SetCipher(&key); }
    void SetConnectTimeoutMs(uint32_t ms) { Comm->ConnectTimeoutMs = ms; }
    IComm& GetComm() { return *Comm; }

private:
    // The first frame of every connection carries 1 and no key outlives the connection.
    void ResetConnectionState();

    TDataPackCheck CheckPacker;
    std::unique_ptr<VIndyComm> Comm;
    TCommLinkInfo LinkInfo;
};

}  // namespace morvek
