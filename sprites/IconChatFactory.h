#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sprites/SurfaceList.h"

namespace morvek {

// Where the chat emoticons are described, from the working folder.
inline const std::string kIconChatXml = "..\\Common\\IconChat\\IconChat.xml";

// The chat emoticons: a lazy surface list and a clip list on the global graphics factory.
class VIconChatFactory {
public:
    VIconChatFactory();

    // An engine-less load of the description.
    void LoadXml(const std::string& fileName);
    // The emoticon, loaded on first use; EListError for an unknown name.
    AbstractSurface* GetIcon(std::string_view name);
    int32_t GetIconWidth(std::string_view name);

    VSurfaceList& GetSurfaces() { return Surfaces; }
    VBitmapClipList& GetClips() { return Clips; }

private:
    VSurfaceList Surfaces;
    VBitmapClipList Clips;
};

// Null while the description is not on disk (asked on every call); otherwise the one factory,
// loaded on first use. A load that fails raises and keeps no factory, so the next call tries again.
// The factory belongs to the description it was loaded from: under another program folder (tests
// move it) the other folder's description is loaded instead.
VIconChatFactory* GetIconChatFactory();

}  // namespace morvek
