/*
 * Holds one process-wide replay link pointer; setting it returns the link it replaced.
 */
#include "net/ReplayLink.h"

#include <utility>

namespace morvek {
namespace {
IReplayLink* theLink = nullptr;
}

IReplayLink* SetReplayLink(IReplayLink* link) { return std::exchange(theLink, link); }

IReplayLink* GetReplayLink() { return theLink; }

}  // namespace morvek
