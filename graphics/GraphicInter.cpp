/*
 * Adds four editor properties to those of the base object: transparency, file name, width and
 * height. Each is translated between text and the surface's own virtual getters and setters, and
 * names the surface does not know fall through to AbstractPropertyObject. The file also gives
 * canvases their defaults: no pixel buffer, and a sub-buffer obtained by clipping whatever
 * GetBufRef returns.
 */
#include "graphics/GraphicInter.h"

#include <exception>

namespace morvek {
namespace {

const std::string kTransparentProperty = "是否透明";
const std::string kFileNameProperty = "图片文件名";
const std::string kWidthProperty = "宽度";
const std::string kHeightProperty = "高度";

// Always one of these two spellings, which TextBool reads back as true and false.
std::string BoolText(bool value) { return value ? "True" : "False"; }

// "True" in any ASCII case, or "1".
bool TextBool(std::string text) {
    // Only A-Z are folded, so "TRUE" and "True" both read as true. " true", "yes" or "2" read as
    // false, never as an error.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text == "true" || text == "1";
}

}  // namespace

void AbstractSurface::Clear() {
    // Once either side is 0, IsEmpty is true.
    SetHeight(0);
    SetWidth(0);
}

void AbstractSurface::SetFileName(const std::string& value) {
    FileName = value;
    // An empty surface only records the name. Loading then waits for a later Reload or
    // LoadFromFile.
    if (!IsEmpty()) LoadFromFile(FileName, 1, 1);
}

// The base's properties come first and these four follow, so indices from the base count to base
// count + 3 are the surface's own.
int AbstractSurface::GetPropertyCount() const { return AbstractPropertyObject::GetPropertyCount() + 4; }

std::string AbstractSurface::GetPropertyName(int index) const {
    // For example, with a base count of 1, index 1 gives own 0, the transparency name, and index 4
    // gives own 3, the height. Indices below the base count go negative and reach the base.
    const int own = index - AbstractPropertyObject::GetPropertyCount();
    switch (own) {
        case 0: return kTransparentProperty;
        case 1: return kFileNameProperty;
        case 2: return kWidthProperty;
        case 3: return kHeightProperty;
        default: return AbstractPropertyObject::GetPropertyName(index);
    }
}

uint8_t AbstractSurface::GetPropertyKind(const std::string& property) const {
    if (property == kFileNameProperty) return kPropertyKindFileName;
    // Width and height are offered to editors as read-only, yet SetPropertyValue still accepts
    // them.
    if (property == kWidthProperty || property == kHeightProperty) return kPropertyKindReadOnly;
    return AbstractPropertyObject::GetPropertyKind(property);
}

std::string AbstractSurface::GetPropertyValue(const std::string& property) const {
    // Width and height are the surface's own; the const layer of the design reaches them anyway.
    auto& self = const_cast<AbstractSurface&>(*this);
    if (property == kTransparentProperty) return BoolText(self.IsTransparent());
    if (property == kFileNameProperty) return FileName;
    if (property == kWidthProperty) return std::to_string(self.GetWidth());
    if (property == kHeightProperty) return std::to_string(self.GetHeight());
    return AbstractPropertyObject::GetPropertyValue(property);
}

void AbstractSurface::SetPropertyValue(const std::string& property, const std::string& value) {
    // Width and height are parsed with std::stoi, which throws std::invalid_argument or
    // std::out_of_range on unusable text; the exception reaches the caller.
    if (property == kTransparentProperty)
        SetTransparent(TextBool(value));
    else if (property == kFileNameProperty)
        SetFileName(value);
    else if (property == kWidthProperty)
        SetWidth(std::stoi(value));
    else if (property == kHeightProperty)
        SetHeight(std::stoi(value));
    else
        AbstractPropertyObject::SetPropertyValue(property, value);
}

bool AbstractSurface::CheckPropertyValue(const std::string& property, const std::string& value) const {
    // Any text passes for these two: TextBool reads what it does not recognise as false, and every
    // file name is accepted.
    if (property == kFileNameProperty || property == kTransparentProperty) return true;
    // A std::exception from the base check, such as a failed conversion, counts as an invalid
    // value instead of leaving the call.
    try {
        return AbstractPropertyObject::CheckPropertyValue(property, value);
    } catch (const std::exception&) {
        return false;
    }
}

// A canvas without pixel memory of its own answers an empty reference whose Bits is null.
void AbstractCanvas::GetBufRef(TARGBColor32BufRef& out) { out = {}; }

void AbstractCanvas::GetSubBufRef(const TRect& rect, TARGBColor32BufRef& out) {
    TARGBColor32BufRef whole;
    GetBufRef(whole);
    // With no buffer there is nothing to clip against, so the result is empty as well.
    if (!whole.Bits) {
        out = {};
        return;
    }
    SubBufClipped32(whole, rect.Left, rect.Top, rect.Right, rect.Bottom, out);
}

}  // namespace morvek
