#pragma once

#include <string>

// The stand-in asset set: pictures and cursors of our own making, written where the client looks
// for its art, so that screens and cursors load without any art of the original.
namespace morvek {

// Writes the set below folder (which must exist): "Cursor.PNG" (the software cursor, hotspot
// (1, 2)), "pic/hand.cur" and "pic/Huatong.cur". Throws std::runtime_error when a file cannot be
// written.
void WriteStandInAssets(const std::string& folder);

}  // namespace morvek
