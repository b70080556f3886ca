/*
 * Composes a player's avatar from up to five layer pictures found under the configured visualize
 * path, and offers static portrait treatments (head crop, rounded corners, scaling) over any
 * surface. BuildAvatar resolves each layer through LayerFileName, decodes it through DecodedLayer,
 * and wraps the shared decoded picture in a sprite; RenderAvatar paints those sprites into one new
 * surface. Three mutable caches persist between calls. lookups_ maps (layer, number) to the file
 * found and is trusted only while LookupsHold reports the folder unchanged. layers_ keeps decoded
 * pictures by path with their write stamp and size, and evicts them oldest-first through order_.
 */
#include "table/PlayerVisualizeFactory.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/LocalCfg.h"
#include "graphics/Q_Draw.h"
#include "graphics/Q_PixelsBuf.h"
#include "graphics/q_Impl.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "platform/TextCase.h"
#include "sprites/ControlSprites.h"
#include "sprites/Rounding.h"

namespace morvek {

namespace {

// Indexed by the TAvatarLayer values; LayerFileName uses the layer number directly as the index.
constexpr std::array<const char*, 5> kLayerWords{"head", "QianHair", "houhair", "BigBody", "BigDecorate"};
// Tried in this order and the first that exists wins, so a "_bmp.kq" file hides a ".png" of the
// same stem.
constexpr std::array<const char*, 4> kLayerEndings{"_bmp.kq", "_png.kq", ".png", ".bmp"};
// The order in which layer children are added, from back hair first to decoration last.
constexpr std::array<int32_t, 5> kDrawOrder{alBackHair, alBody, alHead, alFrontHair, alDecoration};
// The filter argument passed to StretchBlitFiltered by both CropAvatarHead and ScaleSurface.
constexpr uint8_t kFilterBicubic = 2;
// Names found for the layers, kept while the folder does not change; more are dropped at once.
constexpr size_t kLookupEntries = 256;

// The folder part of a visualize path: up to its last separator (a GBK trail byte 0x5C is none).
std::string FolderOf(const std::string& path) {
    // With no separator split stays 0, giving an empty folder; for example "av/x.png" gives split
    // 3 and "av/".
    size_t split = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        // A lead byte makes the loop skip the byte after it, so a trail byte equal to '\\' never
        // counts as a separator.
        if (platform::IsGbkLeadByte(c))
            ++i;
        else if (c == '\\' || c == '/')
            split = i + 1;
    }
    return path.substr(0, split);
}

std::unique_ptr<VQSurface> NewSurface(int32_t Width, int32_t Height) {
    auto surface = std::make_unique<VQSurface>();
    // Negative sizes become 0, so a surface with nothing to show is simply 0 x 0.
    surface->Pixels->SetSizeAndClear(std::max(Width, 0), std::max(Height, 0));
    surface->SetTransparent(true);
    return surface;
}

TARGBColor32BufRef BufOf(AbstractSurface& Surface) {
    TARGBColor32BufRef view;
    Surface.GetCanvas().GetBufRef(view);
    return view;
}

// A layer's surface over the factory's decoded picture, which it keeps alive.
class VCachedLayerSurface final : public VQSurface {
public:
    // The base is given the raw picture, while keep_ holds a share of it so the pixels outlive any
    // cache drop or replacement in the factory.
    explicit VCachedLayerSurface(std::shared_ptr<TBmpSurface> pixels) : VQSurface(pixels.get(), false), keep_(pixels) {
        SetTransparent(true);
    }

private:
    std::shared_ptr<TBmpSurface> keep_;
};

}  // namespace

VPlayerVisualizeFactory::VPlayerVisualizeFactory() = default;
VPlayerVisualizeFactory::~VPlayerVisualizeFactory() = default;

bool VPlayerVisualizeFactory::LookupsHold() const {
    // The watcher is made on the first lookup and kept for the factory's life.
    if (!watch_) watch_ = std::make_unique<platform::FolderWatch>();
    const std::string folder = FolderOf(LocalCfg().VisualizePath);
    // A relative folder is the working folder's: the key names both.
    std::string key = folder;
    // Only a path starting with '/' or '\\' counts as absolute; anything else, an empty folder
    // included, depends on the working folder.
    if (folder.empty() || (folder[0] != '/' && folder[0] != '\\')) {
        char here[4096];
        // Without the working folder no key can be formed, so nothing found so far is trusted.
        if (::getcwd(here, sizeof here) == nullptr) {
            lookups_.clear();
            return false;
        }
        // The '\n' separates the two parts, so two different (working folder, folder) pairs never
        // join into the same key.
        key = std::string(here) + '\n' + folder;
    }
    // A new key or a lapsed watch restarts watching and reports false this once; the next call can
    // report true.
    if (watchKey_ != key || !watch_->Watching()) {
        lookups_.clear();
        watchKey_ = key;
        // An empty folder means the visualize path has no separator, so its files sit in the
        // working folder itself.
        watch_->Watch(folder.empty() ? std::string(".") : platform::Paths::Resolve(folder));
        return false;
    }
    if (watch_->Changed() || !watch_->Watching()) {
        lookups_.clear();
        return false;
    }
    return true;
}

std::string VPlayerVisualizeFactory::LayerFileName(int32_t Layer, int32_t Number) const {
    platform::Paths::FileExistsCache exists;
    return LayerFileName(Layer, Number, exists, nullptr);
}

std::string VPlayerVisualizeFactory::LayerFileName(int32_t Layer, int32_t Number,
                                                   platform::Paths::FileExistsCache& Exists,
                                                   std::string* Resolved) const {
    // A layer outside 0..4 or a number of 0 or below gives an empty name, which BuildAvatar takes
    // as "no file".
    if (Layer < 0 || Layer >= int32_t(kLayerWords.size()) || Number <= 0) return {};
    // VisualizePath is joined as it stands; for example "pics/" with alBody and 7 gives the stem
    // "pics/BigBody7", so "pics/BigBody7_bmp.kq" is tried first.
    const std::string stem = LocalCfg().VisualizePath + kLayerWords[size_t(Layer)] + std::to_string(Number);
    for (const char* ending : kLayerEndings) {
        const std::string name = stem + ending;
        if (Exists.FileExists(name, Resolved)) return name;
    }
    return {};
}

void VPlayerVisualizeFactory::BuildAvatar(AbstractSprite& Sprite, const TAvatar& Record) const {
    Sprite.ClearChildren();
    std::array<VBitmapSprite*, 5> layers{};
    // While the folder does not change, the names found and the layers decoded from it stand as
    // they are: nothing is looked at on disk. Otherwise the layers share a folder, listed once for
    // all the endings tried, and each file's last write tells whether its decoded picture is current.
    const bool hold = LookupsHold();
    // Names are stored only while the folder is watched, since without a watch nothing could later
    // mark them stale.
    const bool remember = watch_->Watching();
    // Bounds the table by starting over empty once it passes 256 entries, instead of evicting
    // entries one by one.
    if (lookups_.size() > kLookupEntries) lookups_.clear();
    platform::Paths::FileExistsCache exists;
    std::string name, path;
    for (int32_t layer : kDrawOrder) {
        const auto key = std::make_pair(layer, Record.Layers[size_t(layer)]);
        std::shared_ptr<TBmpSurface> pixels;
        // When the lookups do not hold, the table is bypassed and every layer is looked up on disk
        // again.
        const auto known = hold ? lookups_.find(key) : lookups_.end();
        if (known != lookups_.end()) {
            // A remembered empty name means no file existed for this number, so the layer is
            // skipped without touching the disk.
            if (known->second.Name.empty()) continue;
            const auto cached = layers_.find(known->second.Path);
            // A remembered name whose picture was evicted from layers_ is decoded again;
            // DecodedLayer checks the file's stamp either way.
            pixels = cached != layers_.end() ? cached->second.Pixels
                                             : DecodedLayer(known->second.Name, known->second.Path, nullptr);
        } else {
            name = LayerFileName(layer, key.second, exists, &path);
            bool linked = false;
            if (!name.empty()) pixels = DecodedLayer(name, path, &linked);
            // A picture that does not decode is not remembered: it is tried again next time.
            if (remember && (name.empty() || (pixels && !linked))) lookups_[key] = TLayerLookup{name, path};
        }
        if (!pixels) continue;
        // The sprite owns this wrapper surface, while the pixels inside it stay shared with
        // layers_.
        auto sprite = std::make_unique<VBitmapSprite>(new VCachedLayerSurface(std::move(pixels)));
        sprite->SetOwnsSurface(true);
        sprite->SetStretch(true);
        sprite->AutoSize();
        sprite->SetPosition(0, 0);
        layers[size_t(layer)] = Sprite.AddChild(std::move(sprite));
    }
    // The first layer present in this order gives the avatar its size: body, then head, front
    // hair, back hair and decoration.
    const VBitmapSprite* sizer = layers[alBody];
    if (!sizer) sizer = layers[alHead];
    if (!sizer) sizer = layers[alFrontHair];
    if (!sizer) sizer = layers[alBackHair];
    if (!sizer) sizer = layers[alDecoration];
    Sprite.SetWidth(sizer ? sizer->GetWidth() : 0);
    Sprite.SetHeight(sizer ? sizer->GetHeight() : 0);
}

std::shared_ptr<TBmpSurface> VPlayerVisualizeFactory::DecodedLayer(const std::string& FileName, const std::string& Path,
                                                                   bool* Linked) const {
    // One look at the file for both its last write and its size (a link's: of what it points to).
    struct stat info {};
    // lstat runs first so that a link can be flagged; stat then follows the link, so the stamp and
    // size belong to the target.
    int looked = ::lstat(Path.c_str(), &info);
    if (looked == 0 && S_ISLNK(info.st_mode)) {
        if (Linked) *Linked = true;
        looked = ::stat(Path.c_str(), &info);
    }
    if (looked != 0) {
        platform::DebugOutput("avatar layer " + FileName +
                              " not shown: " + std::error_code(errno, std::generic_category()).message());
        return nullptr;
    }
    // The stamp is in nanoseconds; for example 5 s plus 20 ns gives 5000000020.
    const int64_t stamp = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    const auto size = uintmax_t(info.st_size);
    const auto found = layers_.find(Path);
    // Only when both the stamp and the size match is the cached picture returned; if either
    // differs, the file is decoded again.
    if (found != layers_.end() && found->second.Stamp == stamp && found->second.Size == size)
        return found->second.Pixels;
    std::shared_ptr<TBmpSurface> pixels;
    try {
        pixels = std::make_shared<TBmpSurface>();
        pixels->LoadFromFile(Path, true);
        // A picture with no width or height counts as a failure, so an empty layer never reaches a
        // sprite.
        if (pixels->GetWidth() <= 0 || pixels->GetHeight() <= 0) throw std::runtime_error("empty picture");
    } catch (const std::exception& failure) {
        platform::DebugOutput("avatar layer " + FileName + " not shown: " + failure.what());
        pixels.reset();
    } catch (...) {
        platform::DebugOutput("avatar layer " + FileName + " not shown");
        pixels.reset();
    }
    // A picture that does not decode is tried again next time: it may be mid-download.
    if (!pixels) return nullptr;
    // Only a new path joins order_, and a re-decoded path keeps its place, so eviction follows
    // first insertion rather than last use; with 48 entries cached, a 49th path drops the oldest.
    if (found == layers_.end()) {
        if (layers_.size() >= kLayerCacheEntries) {
            layers_.erase(order_.front());
            order_.pop_front();
        }
        order_.push_back(Path);
    }
    layers_[Path] = TCachedLayer{stamp, size, pixels};
    return pixels;
}

void VPlayerVisualizeFactory::ReleaseCache() {
    // order_ is cleared together with layers_, so the eviction queue never names a path that is
    // not cached.
    layers_.clear();
    order_.clear();
    lookups_.clear();
}

std::unique_ptr<AbstractSurface> VPlayerVisualizeFactory::RenderAvatar(const TAvatar& Record) const {
    // holder is local, so its layer sprites are freed on return; the result is painted into its
    // own new surface.
    AbstractSprite holder;
    BuildAvatar(holder, Record);
    auto surface = NewSurface(holder.GetWidth(), holder.GetHeight());
    // With no layer present the surface is 0 x 0 and is returned unpainted.
    if (!surface->IsEmpty()) holder.Paint(*surface, nullptr, 0, 0);
    return surface;
}

TRect VPlayerVisualizeFactory::HeadRect(int32_t SourceWidth, int32_t SourceHeight, int32_t Width, int32_t Height) {
    // Example: with a 120 x 310 source and a 100 x 100 output, left = 14 and right = 106, k =
    // 100*92/200 = 46, and middle = 100, so the rectangle is (14, 54, 106, 146), a 92 x 92 square.
    const int64_t left = RoundHalfEven(double(SourceWidth) * 7.0 / 60.0);
    const int64_t right = SourceWidth - left;
    // k is half the crop height, chosen so that height/width matches Height/Width; a Width of 0 or
    // below gives k = 0 and so an empty rectangle.
    const int64_t k = Width > 0 ? int64_t(Height) * (right - left) / (2 * int64_t(Width)) : 0;
    const double middle = double(SourceHeight) * 10.0 / 31.0;
    const int64_t top = RoundHalfEven(middle - double(k));
    const int64_t bottom = RoundHalfEven(middle + double(k));
    return {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
}

std::unique_ptr<AbstractSurface> VPlayerVisualizeFactory::CropAvatarHead(AbstractSurface& Source, int32_t Width,
                                                                         int32_t Height) {
    const int32_t sw = Source.GetWidth();
    const int32_t sh = Source.GetHeight();
    if (sw <= 0 || sh <= 0 || Width <= 0 || Height <= 0) return NewSurface(0, 0);
    TRect rect = HeadRect(sw, sh, Width, Height);
    // Clipped to the source: a short picture must not be read beyond its rows.
    rect.Left = std::clamp(rect.Left, 0, sw);
    rect.Right = std::clamp(rect.Right, 0, sw);
    rect.Top = std::clamp(rect.Top, 0, sh);
    rect.Bottom = std::clamp(rect.Bottom, 0, sh);
    if (rect.IsEmpty()) return NewSurface(0, 0);
    // part keeps every field of the source view except the start, width and height, so its rows
    // are still stepped through as in the source and only the rectangle is read.
    const TARGBColor32BufRef source = BufOf(Source);
    TARGBColor32BufRef part = source;
    part.Bits = reinterpret_cast<uint8_t*>(PixelAddr32(source, rect.Left, rect.Top));
    part.Width = rect.Right - rect.Left;
    part.Height = rect.Bottom - rect.Top;
    auto result = NewSurface(Width, Height);
    StretchBlitFiltered(BufOf(*result), 0, 0, kFilterBicubic, part, Width, Height);
    return result;
}

AbstractSurface& VPlayerVisualizeFactory::RoundAvatar(AbstractSurface& Surface, int32_t Radius) {
    const int32_t w = Surface.GetWidth();
    const int32_t h = Surface.GetHeight();
    if (w <= 0 || h <= 0) return Surface;
    // A negative radius uses half the width; for example a width of 64 gives 32.
    const int64_t r = Radius < 0 ? w / 2 : Radius;
    const int64_t d = 768 * r + 576;
    // factor / 2^20 is about 256 / d = 1 / (3R + 2.25), so the fade scales alpha by (1 - v / (3R +
    // 2.25)).
    const int64_t factor = (int64_t{1} << 28) / d;
    const TARGBColor32BufRef view = BufOf(Surface);
    const auto fade = [&](int32_t x, int32_t y, int64_t v) {
        TARGBColor32& pixel = *PixelAddr32(view, x, y);
        int64_t alpha = pixel >> 24;
        // v < 3R + 2.25, in whole numbers.
        if (4 * v < 12 * r + 9)
            alpha -= (v * alpha * factor) >> 20;
        else
            alpha = 0;
        alpha = std::clamp<int64_t>(alpha, 0, 255);
        pixel = (pixel & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
    };
    for (int32_t y = 0; y < h; ++y) {
        // ey is the distance to the nearer of the top and bottom edges; rows at ey >= r are left
        // untouched.
        const int64_t ey = std::min(y, h - 1 - y);
        if (ey >= r) continue;
        // v falls as the distance to the side grows: from the side inwards, only the pixels before
        // the first that keeps its alpha change, in both halves of the row.
        for (int32_t ex = 0; ex < r && ex <= (w - 1) / 2; ++ex) {
            // Example with r = 10 and ey = 0: ex = 0 gives v = 100, and since 400 >= 129 the alpha
            // becomes 0; with ey = 3, ex = 2 gives v = 13 and a fade to about 60% of the alpha,
            // while ex = 3 gives v = -2 and the scan stops.
            const int64_t v = (r - ex) * (r - ex) + (r - ey) * (r - ey) - r * r;
            if (v <= 0) break;
            fade(ex, y, v);
            if (w - 1 - ex != ex) fade(w - 1 - ex, y, v);
        }
    }
    return Surface;
}

std::unique_ptr<AbstractSurface> VPlayerVisualizeFactory::ScaleSurface(AbstractSurface& Source, int32_t Width,
                                                                       int32_t Height) {
    auto result = NewSurface(Width, Height);
    // If either surface is empty, the new surface (possibly 0 x 0) is returned blank.
    if (result->IsEmpty() || Source.IsEmpty()) return result;
    StretchBlitFiltered(BufOf(*result), 0, 0, kFilterBicubic, BufOf(Source), Width, Height);
    return result;
}

VPlayerVisualizeFactory& PlayerVisualizeFactory() {
    // A function-local static: it is built on the first call, and C++ runs that construction once
    // even when callers arrive concurrently.
    static VPlayerVisualizeFactory factory;
    return factory;
}

}  // namespace morvek
