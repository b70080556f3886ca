#pragma once

#include "replay/ReplayFile.h"

// The recorder and player the program makes; the game of this client adds nothing to the base.
namespace morvek {

class TReceivedMsgsEx : public TReceivedMsgs {
public:
    using TReceivedMsgs::TReceivedMsgs;

protected:
    void ResetRecord() override { TReceivedMsgs::ResetRecord(); }
};

class TReplayReadFileEx : public TReplayReadFile {
public:
    using TReplayReadFile::TReplayReadFile;

protected:
    void AfterLoad() override { TReplayReadFile::AfterLoad(); }
};

}  // namespace morvek
