/*
 * Holds the chat emoticons in a surface list and a clip list on the global graphics factory,
 * filled from a description file. GetIconChatFactory hands out one process-wide instance and
 * reloads it when the description's path changes.
 */
#include "sprites/IconChatFactory.h"

#include <memory>

#include "platform/Paths.h"
#include "sprites/xmlCreateFactory.h"

namespace morvek {

VIconChatFactory::VIconChatFactory() : Surfaces(GetGraphicFactory(), true), Clips(GetGraphicFactory()) {}

void VIconChatFactory::LoadXml(const std::string& fileName) {
    VXmlFactory factory(Surfaces, Clips);
    factory.LoadFile(fileName);
}

AbstractSurface* VIconChatFactory::GetIcon(std::string_view name) { return Surfaces.GetSurface(name, 1, 1, true); }

int32_t VIconChatFactory::GetIconWidth(std::string_view name) { return GetIcon(name)->GetWidth(); }

VIconChatFactory* GetIconChatFactory() {
    static std::unique_ptr<VIconChatFactory> instance;
    static std::string loadedFrom;
    // The shared icons lie beside the program folder, wherever the program was started from.
    const std::string file = platform::Paths::ProgramFolder() + kIconChatXml;
    if (!platform::Paths::FileExists(file)) return nullptr;
    // The path is rebuilt on every call, so a change of program folder triggers a fresh load.
    if (!instance || loadedFrom != file) {
        // The old factory is dropped before loading. If LoadXml raises, instance stays null and
        // loadedFrom keeps its old path, so the next call loads again.
        instance.reset();
        auto made = std::make_unique<VIconChatFactory>();
        made->LoadXml(file);
        instance = std::move(made);
        loadedFrom = file;
    }
    return instance.get();
}

}  // namespace morvek
