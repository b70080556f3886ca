#pragma once

// What the table layer needs of the process's replay object, which lives in a layer above it. The
// replay object installs itself here while it exists; null means there is none.
namespace morvek {

class TPaiShiData_Base;

class IReplayLink {
public:
    virtual ~IReplayLink() = default;
    // The table whose games the recorder writes; null unlinks it.
    virtual void SetTable(TPaiShiData_Base* table) = 0;
    // The recorder writes the opening lines of a new game.
    virtual void FormatStartLines() = 0;
    // The replay player is playing or paused (not stopped).
    virtual bool PlayerActive() const = 0;
    virtual void SetPaiPuFlag(bool flag) = 0;
};

// Main thread only. The previous link is returned.
IReplayLink* SetReplayLink(IReplayLink* link);
IReplayLink* GetReplayLink();

}  // namespace morvek
