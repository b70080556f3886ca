#pragma once

#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace morvek {

class AbstractDisplayPropertyObject;

struct TClassRefData {
    std::string ClassName;
    std::string Caption;
    std::string IconFile;
    bool HasDesignInterface = false;  // the class has the design-time view of a displayed object
};

// The sprite classes design tools may offer, in registration order.
class TSpriteReg {
public:
    template <typename T>
    void RegisterSprite(const std::string& caption, const std::string& iconFile) {
        Add(typeid(T), caption, iconFile, std::is_base_of_v<AbstractDisplayPropertyObject, T>);
    }

    const std::vector<const std::type_info*>& GetClasses() const { return Classes; }
    const std::vector<TClassRefData>& GetRecords() const { return Records; }

private:
    void Add(const std::type_info& type, const std::string& caption, const std::string& iconFile, bool design);

    std::vector<const std::type_info*> Classes;
    std::vector<TClassRefData> Records;
};

// The one registry, made on first use.
TSpriteReg& SpriteReg();

// Registers the base sprite ("BaseSprite", "Sprite.ico") the first time it is called.
void RegisterBaseSprite();

// The class name without namespace, as the registry records it.
std::string ClassNameOf(const std::type_info& type);

}  // namespace morvek
