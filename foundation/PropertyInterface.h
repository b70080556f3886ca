#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

#include "foundation/Method.h"
#include "foundation/unitInter.h"

namespace morvek {

class AbstractPropertyObject;

// Fired with (the object, old name, new name).
using TNameChangeEvent = Method<void(AbstractPropertyObject*, const std::string&, const std::string&)>;

// The one property every named object has.
inline const std::string kNamePropertyName = "名称";

// Property kinds used by the subclasses.
constexpr uint8_t kPropertyKindReadOnly = 0;
constexpr uint8_t kPropertyKindText = 2;
constexpr uint8_t kPropertyKindFileName = 3;
constexpr uint8_t kPropertyKindReference = 5;

// A named object whose properties are listed, read, checked and written as text by name.
// Subclasses number their properties after the inherited ones and fall back to these operations
// for names they do not know.
class AbstractPropertyObject : public VObject {
public:
    const std::string& GetName() const { return Name; }
    void SetOnNameChange(TNameChangeEvent handler) { OnNameChange = handler; }

    virtual int GetPropertyCount() const;
    virtual uint8_t GetPropertyKind(const std::string& property) const;
    virtual std::string GetPropertyName(int index) const;
    virtual const std::type_info& GetPropertyClass(const std::string& property) const;
    virtual std::string GetPropertyValue(const std::string& property) const;
    virtual void SetPropertyValue(const std::string& property, const std::string& value);
    virtual bool CheckPropertyValue(const std::string& property, const std::string& value) const;
    // The number of choices offered for the property (none here).
    virtual int GetPropertyChoices(int index, std::string& choices) const;
    // Stores a different name and fires OnNameChange; the same name (case-sensitive) does nothing.
    virtual void SetName(const std::string& name);

protected:
    std::string Name;
    TNameChangeEvent OnNameChange;
};

// Name syntax checks; bytes of 0x80 and above are never letters.
bool IsIdentifier(std::string_view text);
bool IsDigits(std::string_view text);
bool IsIndex(std::string_view text);
// The test applied to names: Button1, Item[3] and Cell[row:col] pass.
bool IsIndexedIdentifier(std::string_view text);

}  // namespace morvek
