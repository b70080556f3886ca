#pragma once

#include <cstdint>
#include <string>

// The stand-in asset set: pictures and cursors of our own making, written where the client looks
// for its art, so that screens and cursors load without any art of the original.
namespace morvek {

// Writes the loose pictures below folder (which must exist): "Cursor.PNG" (the software cursor,
// hotspot (1, 2)), "pic/hand.cur", "pic/Huatong.cur", the control pictures and the message box below. Throws
// std::runtime_error when a file cannot be written.
void WriteStandInAssets(const std::string& folder);

// The file name start-up mounts from the program folder.
inline constexpr const char* kStandInPackage = "MORVEK_PIC.pak";
// The entry that marks a package as the stand-in one (it lists what the set holds).
inline constexpr const char* kStandInMarker = "standin.txt";

struct StandInSummary {
    int Pictures = 0;      // distinct packaged pictures
    int Descriptions = 0;  // packaged screen descriptions
    int Sounds = 0;        // loose sound files
    int64_t PackageBytes = 0;
    bool PackageKept = false;  // a package that is not the stand-in one was there and is left alone
};

// The whole set below folder (made when missing): the picture package with every description
// and picture of the catalogue, the loose pictures above, the avatar layers, the sound folders
// with every named event and voice, and the sound settings ("SoundCfg.vol", "RegionCfg.vol").
// A package of another origin already in the folder is kept; so is every settings file there.
// With sharedFolder the chat icons go where the client looks for them, "../Common/IconChat/"
// beside the program folder (the build's demo folder; never a test's temporary one).
// Two runs write byte-identical files. Throws std::runtime_error naming a faulty catalogue row or
// a file that cannot be written.
StandInSummary WriteStandInSet(const std::string& folder, bool sharedFolder = false);

// The control pictures, in the frame layouts their sprites read (one row of frames each):
// a four-state button strip (normal, hovered, pressed, disabled), a progress bar, the twelve digit
// images of a number (0-9, plus, minus) and the ten of a count-down.
inline constexpr const char* kStandInButtonStrip = "pic/controls/Button4.png";
inline constexpr int kStandInButtonWidth = 64;
inline constexpr int kStandInButtonHeight = 24;
inline constexpr const char* kStandInProgressBar = "pic/controls/ProgressBar.png";
inline constexpr int kStandInBarWidth = 100;
inline constexpr int kStandInBarHeight = 10;
inline constexpr const char* kStandInNumberDigits = "pic/controls/Digits12.png";
inline constexpr const char* kStandInCountDownDigits = "pic/controls/Digits10.png";
inline constexpr int kStandInDigitWidth = 12;
inline constexpr int kStandInDigitHeight = 16;

// Scroll bars: a track of four states, and the arrows and thumb of one clip (frame state x 3 +
// part: 0 the decrement arrow, 1 the increment arrow, 2 the thumb), 20 x 20 each.
inline constexpr const char* kStandInScrollTrack = "pic/controls/ScrollTrack.png";
inline constexpr const char* kStandInScrollButtons = "pic/controls/ScrollButtons.png";
inline constexpr int kStandInScrollPart = 20;
// The nine pieces of a resizable box (corners, edges, centre, row by row), 8 x 8 each.
inline constexpr const char* kStandInGrid9Box = "pic/controls/Grid9Box.png";
inline constexpr int kStandInBoxPiece = 8;

// The message box's description "MessageBox.xml" (beside the program) and its pictures: the
// background "MessageBG" (its corners clear), the edit's "EditBG" and the four-state button clips
// "BtnOk", "BtnInvite" and "BtnCancel".
inline constexpr const char* kStandInMessageBoxXml = "MessageBox.xml";
inline constexpr int kStandInMessageBoxWidth = 313;
inline constexpr int kStandInMessageBoxHeight = 144;
inline constexpr int kStandInMessageBoxCorner = 6;
inline constexpr int kStandInEditBackWidth = 233;
inline constexpr int kStandInEditBackHeight = 22;
inline constexpr int kStandInMessageButtonWidth = 90;
inline constexpr int kStandInMessageButtonHeight = 30;

}  // namespace morvek
