#pragma once

#include <array>
#include <string>
#include <vector>

// The registry of the stand-in set: every screen description with its pictures (surface and clip
// names, files, frame sizes, grids and how each is drawn), the screens that load descriptions
// together, and every sound the sound manager looks up. A screen that asks for a new name adds
// its row here.
namespace morvek::standin {

enum class Look {
    Backdrop,   // a whole screen: gradient with bands, the screen's name
    Felt,       // the table's cloth
    Panel,      // a framed panel with its caption
    Button,     // each column one button, each row one state: normal, hovered, pressed, disabled
    Sign,       // a small label or badge
    Cards,      // frames 0-53 the faces in CardImageIndex order, 54 the back
    CardBack,   // one back
    Digits,     // 0-9, then "+", "-" (twelve frames) or ":" (eleven); with captions, each frame's caption
    Bar,        // a progress bar's picture
    Animation,  // frames of a turning ring
    Blast,      // frames of flames rising from the bottom edge, clear above them
    Glyph,      // the caption alone, outlined, on a clear ground
    Frame,      // a border around a clear window: a cover over a portrait
    Shadow,     // a dark fringe along the bottom and right edges, clear elsewhere
};

struct Picture {
    std::string Name;  // the surface's and the clip's name
    std::string File;  // below the program folder, backslashes, as the loaders are asked for it
    int Width = 0;     // one frame
    int Height = 0;
    int Rows = 1;
    int Cols = 1;
    bool Transparent = true;
    Look Draw = Look::Panel;
    // Below 255 the whole picture is drawn see-through (a panel lying over what a player must see).
    int Alpha = 255;
    // A panel's corner radius; -1 the painter's own. 0 for a picture on a window of its own shape.
    int Radius = -1;
    // Input fields drawn into the picture (left, top, width, height): where an edit box lies over it.
    std::vector<std::array<int, 4>> Fields;
    std::vector<std::string> Captions;  // GBK; one per button column, else one; empty: the name
};

struct Description {
    std::string File;  // below the program folder
    std::vector<Picture> Pictures;
};

// The descriptions one screen loads into one picture set (names must not repeat across them).
struct ScreenSet {
    std::string Screen;
    std::vector<std::string> Descriptions;
};

enum class SoundFormat { Wav, Ogg, Midi };

struct Sound {
    std::string Key;   // the settings key of a named event; empty for a voice
    std::string Path;  // below the sound folder, without extension
    SoundFormat Format = SoundFormat::Wav;
};

struct Catalogue {
    std::vector<Description> Descriptions;
    std::vector<ScreenSet> Screens;
    std::string SoundFolder;  // the settings' "Sound" value, below the program folder
    std::string Man, Woman, SmallTalk;
    std::string RegionFolder;  // the region table's fallback "*"
    std::vector<Sound> Sounds;
    // The chat icons of the shared folder's "IconChat.xml", by name; one face each.
    std::vector<std::string> Emoticons;
    std::vector<std::string> AvatarWords;  // layer words, in the record's order
    int AvatarWidth = 0, AvatarHeight = 0, AvatarVariants = 0;
};

const Catalogue& StandInCatalogue();

// The names a package stores: lower case, backslashes, pictures as ".kqe".
std::string PackageName(const std::string& file);

// Throws std::runtime_error naming the first row with an unknown picture format, a zero size, a
// grid that does not fit its captions, a name repeated within one screen or a file outside its
// description's folder.
void CheckCatalogue(const Catalogue& catalogue);

}  // namespace morvek::standin
