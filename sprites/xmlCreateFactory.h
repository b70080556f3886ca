#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Exception.h"
#include "platform/Paths.h"
#include "platform/StringList.h"
#include "platform/Xml.h"
#include "sprites/SurfaceList.h"

namespace morvek {

class AbstractSprite;
class VSpriteEngine;

// The deepest nesting of elements a description may have.
constexpr int kMaxXmlDepth = 256;

// A type name that no class was registered under: "Class <name> not found".
class EClassNotFound : public Exception {
public:
    using Exception::Exception;
};

// Makes a sprite of one class with its default fields.
using TSpriteClass = std::unique_ptr<AbstractSprite> (*)();

// The run-time class registry behind "sprite" elements. The program registers no class, so a
// description holds surfaces and clips only; tests register their own. Names match in any case.
void RegisterClass(const std::string& name, TSpriteClass makeSprite);
void UnregisterClass(const std::string& name);
// Raises EClassNotFound.
TSpriteClass FindClass(std::string_view name);

// Makes a sprite for a "sprite" element of a description.
class AbstractSpriteFactory {
public:
    virtual ~AbstractSpriteFactory() = default;
    virtual std::unique_ptr<AbstractSprite> CreateSprite(const std::string& name, const std::string& typeName,
                                                         const platform::StringList& properties) = 0;
};

// Finds the class by its type name (FindClass) and makes a sprite with default fields: the name
// and the properties are not applied.
class VXmlSpriteFactory final : public AbstractSpriteFactory {
public:
    std::unique_ptr<AbstractSprite> CreateSprite(const std::string& name, const std::string& typeName,
                                                 const platform::StringList& properties) override;
};

// Reads a screen's description into its lists (and its engine, for "sprite" elements). A load that
// fails on the way frees everything it added, so the lists stay as they were.
class VXmlFactory {
public:
    VXmlFactory(VSurfaceList& surfaces, VSpriteEngine* engine, VBitmapClipList& clips);
    VXmlFactory(VSurfaceList& surfaces, VBitmapClipList& clips);
    ~VXmlFactory();
    VXmlFactory(const VXmlFactory&) = delete;
    VXmlFactory& operator=(const VXmlFactory&) = delete;

    // A file the picture packages hold is read from there, any other from disk. Raises what the
    // reading, the parser or the walk raises.
    void LoadFile(const std::string& fileName);
    // The walk over bytes already read, with picture names resolved as for a file of that name.
    void LoadText(std::string_view bytes, const std::string& fileName);

    const std::string& GetXmlFileName() const { return XmlFileName; }
    // Top-level sprites of a description loaded without an engine; the factory owns them.
    size_t SpriteCount() const { return Sprites.size(); }
    AbstractSprite* GetSprite(size_t index) const { return Sprites[index].get(); }

    // The file name as a description gives it, resolved against the description's folder, the
    // program's folder and the working folder in that order; the first folder when it is nowhere.
    std::string ResolveFileName(std::string_view name);
    // Every attribute as a lower-case "name=value" line; "(surface)X" loads surface X and
    // "(bitmapclip)X" looks clip X up, failing as GetSurface and GetClip do.
    platform::StringList AttributeList(const platform::XmlElement& element);

private:
    void Visit(const platform::XmlElement& element, int depth);
    void ReadSurfaces(const platform::XmlElement& list);
    void ReadClips(const platform::XmlElement& list);
    void ReadSprites(const platform::XmlElement& list, AbstractSprite* parent, int depth);
    void RollBack(int32_t surfaceCount, int32_t clipCount, size_t spriteCount, size_t engineCount);

    std::string XmlFileName;
    std::string XmlFolder;
    // For the pictures of one load: the folders are listed once, not stat'ed per name.
    std::unique_ptr<platform::Paths::FileExistsCache> Exists;
    std::string WorkingFolderText;
    std::string Candidate;                    // the path ResolveFileName tries, its buffer kept between names
    std::vector<platform::XmlElement> Items;  // the elements of the list being read
    VSurfaceList& Surfaces;
    VBitmapClipList& Clips;
    VSpriteEngine* Engine;
    std::vector<std::unique_ptr<AbstractSprite>> Sprites;
    std::unique_ptr<AbstractSpriteFactory> SpriteFactory;
};

}  // namespace morvek
