/*
 * Cuts one surface into a grid of equal frames, either owning that surface or only referring to
 * it, as OwnsSurface records. Frame sizes are worked out lazily, with FrameWidth 0 meaning not yet
 * known, and per-frame views are made on demand in Frames. Every change of grid or surface clears
 * both, and the views go before the surface they point at can be deleted. The property interface
 * adds the surface, the grid and the read-only frame sizes after the base object's properties.
 */
#include "sprites/BitmapClip.h"

#include "foundation/Convert.h"
#include "foundation/Exception.h"

namespace morvek {
namespace {

const std::string kSurfaceProperty = "引用的表面";
const std::string kRowsProperty = "分割行数";
const std::string kColsProperty = "分割列数";
const std::string kWidthProperty = "宽度";
const std::string kHeightProperty = "高度";

// Text that is not a number reads as 0 and fails, as do 0 and negative numbers.
bool PositiveNumber(const std::string& value) { return StrToIntDef(value, 0) > 0; }

}  // namespace

VBitmapClip::VBitmapClip(AbstractGraphicFactory& factory) : Factory(factory) {
    // The factory's unique_ptr is released into the raw pointer, and OwnsSurface makes the
    // destructor or a later SetSource delete it.
    Surface = Factory.CreateSurface().release();
    OwnsSurface = true;
}

VBitmapClip::VBitmapClip(AbstractGraphicFactory& factory, AbstractSurface* surface)
    : Factory(factory), Surface(surface) {}

VBitmapClip::VBitmapClip(AbstractGraphicFactory& factory, AbstractSurface* surface, const std::string& name,
                         int32_t rows, int32_t cols)
    : Factory(factory), Surface(surface) {
    Name = name;
    CheckGrid(rows, cols);
    Rows = rows;
    Cols = cols;
}

VBitmapClip::~VBitmapClip() {
    Frames.clear();
    if (OwnsSurface) delete Surface;
}

void VBitmapClip::CheckGrid(int32_t rows, int32_t cols) const {
    // The product is taken in 64 bits, so that 70000 by 70000 is rejected rather than overflowing
    // int32.
    if (rows < 1 || cols < 1 || int64_t{rows} * cols > kMaxClipFrames)
        throw Exception("Bitmap clip \"" + Name + "\": a grid of " + std::to_string(rows) + " rows and " +
                        std::to_string(cols) + " cols is not 1 to " + std::to_string(kMaxClipFrames) + " frames");
}

void VBitmapClip::SetSource(int32_t rows, int32_t cols, bool copy, AbstractSurface* surface) {
    // The grid is checked before anything is touched, so a bad grid leaves the old surface and
    // frames in place.
    CheckGrid(rows, cols);
    Frames.clear();  // views point at the surface that may go now
    if (copy) {
        // A clip that only referred to a surface gets a new one of its own, and the referred
        // surface is left to its owner.
        if (!OwnsSurface) {
            Surface = Factory.CreateSurface().release();
            OwnsSurface = true;
        }
        // Copying from itself or from null keeps the current pixels, so a null source right after
        // the switch to an owned surface leaves it as the factory made it.
        if (surface && surface != Surface) {
            Surface->Assign(*surface);
            Surface->SetName(surface->GetName());
        }
    } else if (surface != Surface) {
        if (OwnsSurface) delete Surface;
        Surface = surface;
        OwnsSurface = false;
    }
    SetGrid(rows, cols);
}

void VBitmapClip::SetGrid(int32_t rows, int32_t cols) {
    CheckGrid(rows, cols);
    Rows = rows;
    Cols = cols;
    FrameWidth = 0;
    FrameHeight = 0;
    Frames.clear();
}

void VBitmapClip::EnsureFrameSize() {
    if (FrameWidth != 0 || !Surface) return;
    // A lazy surface is loaded here, cut into whole frames when the picture is scaled.
    if (Surface->IsEmpty() && !Surface->FileName.empty()) Surface->Reload(Rows, Cols);
    // Integer division drops leftover pixels, so 100 pixels across 3 columns gives frames 33 wide
    // and one unused column. A surface narrower than Cols gives 0, and the size is then worked out
    // again on each call.
    FrameWidth = Surface->GetWidth() / Cols;
    FrameHeight = Surface->GetHeight() / Rows;
}

int32_t VBitmapClip::GetFrameWidth() {
    EnsureFrameSize();
    return FrameWidth;
}

int32_t VBitmapClip::GetFrameHeight() {
    EnsureFrameSize();
    return FrameHeight;
}

TRect VBitmapClip::FrameRect(int32_t index) {
    EnsureFrameSize();
    // There is no range check here. Index 5 with Cols 4 is column 1, row 1, the rectangle from
    // (FrameWidth, FrameHeight) to twice that.
    const int32_t col = index % Cols;
    const int32_t row = index / Cols;
    return {col * FrameWidth, row * FrameHeight, (col + 1) * FrameWidth, (row + 1) * FrameHeight};
}

AbstractSurface* VBitmapClip::GetFrame(int32_t index) {
    if (!ValidIndex(index)) throw EListError(index);
    if (!Surface) return nullptr;
    const TRect rect = FrameRect(index);
    // Frames is sized only here, after SetGrid emptied it, and Rows and Cols change only through
    // SetGrid, so a valid index always falls inside it.
    if (Frames.empty()) Frames.resize(static_cast<size_t>(FrameCount()));
    std::unique_ptr<VConstPixelsSurface>& frame = Frames[static_cast<size_t>(index)];
    if (!frame)
        frame = Factory.CreateView(*Surface, rect);
    else
        frame->SetSource(*Surface, rect);
    return frame.get();
}

void VBitmapClip::DrawFrame(AbstractSurface& target, int32_t index, int32_t x, int32_t y, uint8_t alpha) {
    // Unlike GetFrame, a bad index or a missing surface is ignored here rather than raised.
    if (!ValidIndex(index) || !Surface) return;
    const TRect source = FrameRect(index);
    target.GetCanvas().DrawRect(*Surface, source, {x, y, x + source.Width(), y + source.Height()}, alpha);
}

void VBitmapClip::DrawFrameRect(AbstractSurface& target, int32_t index, const TRect& destRect, uint8_t alpha) {
    if (!ValidIndex(index) || !Surface) return;
    target.GetCanvas().DrawRect(*Surface, FrameRect(index), destRect, alpha);
}

int VBitmapClip::GetPropertyCount() const { return AbstractPropertyObject::GetPropertyCount() + 5; }

std::string VBitmapClip::GetPropertyName(int index) const {
    switch (index - AbstractPropertyObject::GetPropertyCount()) {
        case 0: return kSurfaceProperty;
        case 1: return kRowsProperty;
        case 2: return kColsProperty;
        case 3: return kWidthProperty;
        case 4: return kHeightProperty;
        default: return AbstractPropertyObject::GetPropertyName(index);
    }
}

uint8_t VBitmapClip::GetPropertyKind(const std::string& property) const {
    if (property == kSurfaceProperty) return kPropertyKindReference;
    if (property == kWidthProperty || property == kHeightProperty) return kPropertyKindReadOnly;
    return AbstractPropertyObject::GetPropertyKind(property);
}

const std::type_info& VBitmapClip::GetPropertyClass(const std::string& property) const {
    if (property == kSurfaceProperty) return typeid(AbstractSurface);
    return AbstractPropertyObject::GetPropertyClass(property);
}

std::string VBitmapClip::GetPropertyValue(const std::string& property) const {
    // The const cast lets the read-only sizes load and cache the frame size through the non-const
    // getters.
    auto& self = const_cast<VBitmapClip&>(*this);
    if (property == kSurfaceProperty) return Surface ? Surface->GetName() : std::string();
    if (property == kRowsProperty) return std::to_string(Rows);
    if (property == kColsProperty) return std::to_string(Cols);
    if (property == kWidthProperty) return std::to_string(self.GetFrameWidth());
    if (property == kHeightProperty) return std::to_string(self.GetFrameHeight());
    return AbstractPropertyObject::GetPropertyValue(property);
}

void VBitmapClip::SetPropertyValue(const std::string& property, const std::string& value) {
    if (property == kSurfaceProperty) {
        // Only clearing is taken from text: a surface is never named by its address.
        if (value.empty() && Surface) {
            // The views are reset, not removed, so Frames keeps its size for the grid still in
            // force.
            for (auto& frame : Frames) frame.reset();
            Surface->SetName("");
            Surface->Clear();
            FrameWidth = FrameHeight = 0;
        }
    } else if (property == kRowsProperty) {
        // Only a positive number is taken, and other text is ignored silently. SetGrid may still
        // raise: for example, 300 rows with 300 columns is over kMaxClipFrames.
        if (PositiveNumber(value)) SetGrid(StrToInt(value), Cols);
    } else if (property == kColsProperty) {
        if (PositiveNumber(value)) SetGrid(Rows, StrToInt(value));
    } else if (property != kWidthProperty && property != kHeightProperty) {
        AbstractPropertyObject::SetPropertyValue(property, value);
    }
}

bool VBitmapClip::CheckPropertyValue(const std::string& property, const std::string& value) const {
    if (property == kRowsProperty || property == kColsProperty) return PositiveNumber(value);
    if (property == kSurfaceProperty) return value.empty();
    return AbstractPropertyObject::CheckPropertyValue(property, value);
}

}  // namespace morvek
