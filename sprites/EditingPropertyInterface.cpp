/*
 * Keeps one registry of sprite classes. For each class it stores the type_info and a record with
 * the unqualified class name, the caption, the icon file and whether the class derives from
 * AbstractDisplayPropertyObject.
 */
#include "sprites/EditingPropertyInterface.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "sprites/Sprites.h"

namespace morvek {

// On a failed demangle the raw name is used, and everything up to the last :: is dropped:
// morvek::VEditSprite gives VEditSprite.
std::string ClassNameOf(const std::type_info& type) {
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                           std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Appended together, so index i in Classes matches index i in Records; duplicates are not checked.
void TSpriteReg::Add(const std::type_info& type, const std::string& caption, const std::string& iconFile, bool design) {
    Classes.push_back(&type);
    Records.push_back({ClassNameOf(type), caption, iconFile, design});
}

TSpriteReg& SpriteReg() {
    static TSpriteReg registry;
    return registry;
}

void RegisterBaseSprite() {
    // Guards against a second BaseSprite entry, since Add accepts duplicates.
    static bool registered = false;
    if (registered) return;
    registered = true;
    SpriteReg().RegisterSprite<AbstractSprite>("BaseSprite", "Sprite.ico");
}

}  // namespace morvek
