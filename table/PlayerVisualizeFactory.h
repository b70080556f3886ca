#pragma once

// A player's avatar: up to five picture layers chosen by the five numbers of the avatar record,
// composed into one picture, and the portrait treatments the panels use (head crop, round corners,
// scaling).

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "graphics/GraphicInter.h"
#include "net/InServerType.h"
#include "platform/FolderWatch.h"
#include "platform/Paths.h"
#include "sprites/Sprites.h"

namespace morvek {

// Indexes of the avatar record's numbers.
enum TAvatarLayer : int32_t {
    alHead = 0,
    alFrontHair = 1,
    alBackHair = 2,
    alBody = 3,
    alDecoration = 4,
};

class TBmpSurface;

class VPlayerVisualizeFactory {
public:
    // Decoded layers kept for the next avatars: a table shows eight portraits of a few dozen
    // pictures, and decoding them costs far more than composing them.
    static constexpr size_t kLayerCacheEntries = 48;

    // The layer's file: the visualize folder + word + number + the first ending found on disk;
    // empty when the number is 0 or below or no file exists.
    std::string LayerFileName(int32_t Layer, int32_t Number) const;

    // Frees the sprite's children, then adds the layers that have a file, back hair, body, head,
    // front hair, decoration, each a stretched picture sprite sized to its picture at (0, 0); the
    // sprite takes the size of the first layer present among body, head, front hair (back hair
    // without one) and decoration (0 x 0 with none). A layer that does not decode is left out.
    void BuildAvatar(AbstractSprite& Sprite, const TAvatar& Record) const;
    // The layers painted into a new transparent surface of the composed size.
    std::unique_ptr<AbstractSurface> RenderAvatar(const TAvatar& Record) const;
    // The head's square of a full-size avatar stretched into Width x Height (filtered, nothing
    // outside the square sampled); an empty source or rectangle gives 0 x 0.
    static std::unique_ptr<AbstractSurface> CropAvatarHead(AbstractSurface& Source, int32_t Width, int32_t Height);
    // Fades the four corners to a radius (below 0: half the width); returns the same surface.
    static AbstractSurface& RoundAvatar(AbstractSurface& Surface, int32_t Radius);
    // The whole source stretched (filtered) into a new Width x Height surface.
    static std::unique_ptr<AbstractSurface> ScaleSurface(AbstractSurface& Source, int32_t Width, int32_t Height);
    VPlayerVisualizeFactory();
    ~VPlayerVisualizeFactory();
    VPlayerVisualizeFactory(const VPlayerVisualizeFactory&) = delete;
    VPlayerVisualizeFactory& operator=(const VPlayerVisualizeFactory&) = delete;

    // Forgets the decoded layers; the hall and server screens call it when destroyed. Avatars
    // already built keep the pictures they show.
    void ReleaseCache();
    size_t CachedLayers() const { return layers_.size(); }

    // The rectangle CropAvatarHead takes from a SourceWidth x SourceHeight avatar.
    static TRect HeadRect(int32_t SourceWidth, int32_t SourceHeight, int32_t Width, int32_t Height);

private:
    // Resolved (if given) becomes the path the name opens as.
    std::string LayerFileName(int32_t Layer, int32_t Number, platform::Paths::FileExistsCache& Exists,
                              std::string* Resolved) const;

    struct TCachedLayer {
        int64_t Stamp = 0;  // the file's last write, in nanoseconds
        uintmax_t Size = 0;
        std::shared_ptr<TBmpSurface> Pixels;
    };
    // The decoded picture of a layer file (Path is the name resolved), read again when the file
    // changed; null when it does not decode. Linked (if given) is set when Path is a link.
    std::shared_ptr<TBmpSurface> DecodedLayer(const std::string& FileName, const std::string& Path, bool* Linked) const;

    // Whether the names found for the layers since the last change of the visualize folder still
    // hold: true while the folder is watched and nothing in it was created, removed, renamed,
    // written or touched since. Clears the names found when not.
    bool LookupsHold() const;

    struct TLayerLookup {
        std::string Name;  // empty: no file for the number
        std::string Path;
    };

    mutable std::unordered_map<std::string, TCachedLayer> layers_;
    mutable std::deque<std::string> order_;  // oldest first
    // Names found by layer and number, valid while LookupsHold.
    mutable std::map<std::pair<int32_t, int32_t>, TLayerLookup> lookups_;
    mutable std::unique_ptr<platform::FolderWatch> watch_;
    mutable std::string watchKey_;  // the folder watched, with the working folder when relative
};

// The process's one factory, made on first use.
VPlayerVisualizeFactory& PlayerVisualizeFactory();

}  // namespace morvek
