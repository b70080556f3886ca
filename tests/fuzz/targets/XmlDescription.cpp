// A screen description read as a screen process reads its own: a file loaded into a game base's
// lazy lists and engine. Pictures are only named, never decoded, unless an attribute asks for one.

#include <cstdint>
#include <exception>
#include <string>

#include "graphics/graphicFactoryInter.h"
#include "sprites/GameBase.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        test::WriteScratchFile("ui.xml", std::string_view(reinterpret_cast<const char*>(data), size));
    VGamePicRes res(GetGraphicFactory(), 1);
    try {
        res.LoadXml(path);
    } catch (const std::exception&) {
        // refused: the screen process gets this, and the lists hold nothing of it
        if (res.GetSurfaces().Count() != 0 || res.GetClips().Count() != 0) __builtin_trap();
        return 0;
    }
    return 0;
}
