/*
 * Builds surfaces, bitmap clips and sprites from an XML description, and keeps a registry mapping
 * class names to sprite makers. LoadFile gets the bytes from the packages or the disk and passes
 * them to LoadText, which parses the whole document before Visit walks it. Visit sends
 * surfacelist, bitmapcliplist and spriteengine elements to their readers. Each load first records
 * how many objects every list holds, and on any exception RollBack cuts the lists back to those
 * counts. Relative file names are tried against the XML's folder, the program folder and the
 * working folder, with file checks cached for one load.
 */
#include "sprites/xmlCreateFactory.h"

#include <unistd.h>

#include <array>
#include <map>
#include <optional>
#include <utility>

#include "foundation/Convert.h"
#include "foundation/VirtualFileSystem.h"
#include "platform/CodePage.h"
#include "platform/FileContents.h"
#include "platform/Paths.h"
#include "platform/TextCase.h"
#include "sprites/Sprites.h"

namespace morvek {
namespace {

using platform::XmlElement;

// The folder part with its separator; a GBK trail byte 0x5C is no separator.
std::string FolderOf(const std::string& fileName) {
    // Example: for ui/pics\a.png the last separator is at index 7, so end is 8 and the result is
    // ui/pics\; a name with no separator gives an empty folder.
    size_t end = 0;
    for (size_t i = 0; i < fileName.size(); ++i) {
        const auto c = static_cast<unsigned char>(fileName[i]);
        if (platform::IsGbkLeadByte(c))
            ++i;
        else if (c == '\\' || c == '/')
            end = i + 1;
    }
    return fileName.substr(0, end);
}

bool KeepsItsPlace(std::string_view name) {
    // A second character of ':' marks a drive-qualified name, and a leading slash or backslash
    // marks a rooted one; ResolveFileName uses both unchanged. An empty name is neither.
    if (name.size() >= 2 && name[1] == ':') return true;  // a drive
    return !name.empty() && (name[0] == '/' || name[0] == '\\');
}

std::string WorkingFolder() {
    char buffer[4096];
    // A failed getcwd, including a path too long for the buffer, gives an empty folder, so the
    // candidate becomes the bare name.
    if (!::getcwd(buffer, sizeof buffer)) return "";
    // Converted from getcwd's UTF-8 to GBK, the encoding the rest of this file reads names in.
    std::string folder = platform::Utf8ToGbk(buffer);
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The attributes one kind of element reads, in one pass over its attributes; the first of a name
// wins, as a look-up by name would find it. Values are views into the document where it holds them
// as they read: only what an object keeps is copied.
template <size_t N>
class Attributes {
public:
    // storage_ backs the values the document does not hold as they read, so every view stays valid
    // as long as this object lives.
    Attributes(const XmlElement& element, const platform::XmlAttributeNames& names) : element_(element), names_(names) {
        element.ReadAttributes(names, values_, storage_);
    }

    // Throws for a missing attribute, naming both the element and the attribute, e.g. a surface
    // element without filename.
    std::string_view Required(size_t index) const {
        if (!values_[index])
            throw EConvertError("Element \"" + element_.Name() + "\" has no attribute \"" + std::string(names_[index]) +
                                "\"");
        return *values_[index];
    }
    // The fallback is used only when the attribute is absent; a present but empty value is
    // returned as it is.
    std::string_view Optional(size_t index, std::string_view fallback = {}) const {
        return values_[index] ? *values_[index] : fallback;
    }
    bool Has(size_t index) const { return values_[index].has_value(); }

private:
    const XmlElement& element_;
    const platform::XmlAttributeNames& names_;
    std::array<std::optional<std::string_view>, N> values_;
    std::array<std::string, N> storage_;
};

// The Required, Optional and Has indices refer to positions in these arrays, e.g. 3 is autoscale
// and 4 is aliasname.
constexpr std::array<std::string_view, 5> kSurfaceAttributes = {"name", "filename", "transparent", "autoscale",
                                                                "aliasname"};
constexpr std::array<std::string_view, 4> kClipAttributes = {"name", "surface", "rows", "cols"};
constexpr std::array<std::string_view, 2> kSpriteAttributes = {"name", "type"};
const platform::XmlAttributeNames kSurfaceNames(kSurfaceAttributes);
const platform::XmlAttributeNames kClipNames(kClipAttributes);
const platform::XmlAttributeNames kSpriteNames(kSpriteAttributes);

// The elements a list holds, walked once: their number gives the room their objects take.
void ListChildren(const XmlElement& list, std::vector<XmlElement>& items) {
    // Cleared first because both list readers reuse the same Items vector.
    items.clear();
    for (XmlElement item = list.FirstChild(); item; item = item.NextSibling()) items.push_back(item);
}

void CheckDepth(int depth) {
    if (depth > kMaxXmlDepth)
        throw Exception("XML description nested deeper than " + std::to_string(kMaxXmlDepth) + " elements");
}

// A function-local static is built on its first call, so RegisterClass works even from another
// file's static initialiser.
std::map<std::string, TSpriteClass>& Classes() {
    static std::map<std::string, TSpriteClass> classes;
    return classes;
}

}  // namespace

void RegisterClass(const std::string& name, TSpriteClass makeSprite) {
    // Names are lowercased, so "Label" and "LABEL" share one entry; registering a name again
    // replaces its maker.
    Classes()[platform::LowerAsciiGbk(name)] = makeSprite;
}

void UnregisterClass(const std::string& name) { Classes().erase(platform::LowerAsciiGbk(name)); }

TSpriteClass FindClass(std::string_view name) {
    const auto found = Classes().find(platform::LowerAsciiGbk(name));
    // A name registered with an empty maker counts as not found.
    if (found == Classes().end() || !found->second) throw EClassNotFound("Class " + std::string(name) + " not found");
    return found->second;
}

std::unique_ptr<AbstractSprite> VXmlSpriteFactory::CreateSprite(const std::string&, const std::string& typeName,
                                                                const platform::StringList&) {
    // The sprite's name and attribute lines are not used here; the type alone picks the maker.
    return FindClass(typeName)();
}

VXmlFactory::VXmlFactory(VSurfaceList& surfaces, VSpriteEngine* engine, VBitmapClipList& clips)
    : Surfaces(surfaces), Clips(clips), Engine(engine), SpriteFactory(std::make_unique<VXmlSpriteFactory>()) {}

// Without an engine, top-level sprites are kept in Sprites.
VXmlFactory::VXmlFactory(VSurfaceList& surfaces, VBitmapClipList& clips) : VXmlFactory(surfaces, nullptr, clips) {}

VXmlFactory::~VXmlFactory() = default;

void VXmlFactory::LoadFile(const std::string& fileName) {
    std::string bytes;
    // A packaged file is read through the VFS line list and joined again with Text(). Otherwise
    // the path is resolved on disk, and a failed read throws with the file name.
    if (FileExistsInPackages(fileName)) {
        VFS_TStringList lines;
        lines.LoadFromFile(fileName);
        bytes = lines.Text();
    } else if (platform::ReadFileContents(platform::Paths::Resolve(fileName), bytes) != platform::FileRead::Ok) {
        throw Exception("Cannot read the XML file \"" + fileName + "\"");
    }
    LoadText(bytes, fileName);
}

void VXmlFactory::LoadText(std::string_view bytes, const std::string& fileName) {
    // Parsed before anything is added: a document that does not parse changes nothing.
    const platform::XmlDocument document(bytes);
    // These are set only after the parse succeeds.
    XmlFileName = fileName;
    XmlFolder = FolderOf(fileName);
    // The cache lives for this load only. EndOfLoad drops it and clears Items on both a normal
    // return and a throw, so a later ResolveFileName checks the disk directly.
    Exists = std::make_unique<platform::Paths::FileExistsCache>();
    WorkingFolderText = WorkingFolder();
    struct EndOfLoad {
        std::unique_ptr<platform::Paths::FileExistsCache>& cache;
        std::vector<XmlElement>& items;
        ~EndOfLoad() {
            cache.reset();
            items.clear();
        }
    } endOfLoad{Exists, Items};
    // Example: with 3 surfaces before the load, a failure after 2 more have been added truncates
    // the list back to 3.
    const int32_t surfaceCount = Surfaces.Count();
    const int32_t clipCount = Clips.Count();
    const size_t spriteCount = Sprites.size();
    const size_t engineCount = Engine ? static_cast<size_t>(Engine->GetSprites().Count()) : 0;
    try {
        Visit(document.Root(), 1);
    } catch (...) {
        RollBack(surfaceCount, clipCount, spriteCount, engineCount);
        throw;
    }
}

void VXmlFactory::RollBack(int32_t surfaceCount, int32_t clipCount, size_t spriteCount, size_t engineCount) {
    // Sprites and clips first: they may point at the surfaces that go.
    if (Engine) {
        // Only the top-level sprites this load appended are removed, taken from the end.
        VSpriteList& top = Engine->GetSprites();
        while (static_cast<size_t>(top.Count()) > engineCount) top.Delete(top.Count() - 1);
    }
    while (Sprites.size() > spriteCount) Sprites.pop_back();
    Clips.TruncateTo(clipCount);
    Surfaces.TruncateTo(surfaceCount);
}

std::string VXmlFactory::ResolveFileName(std::string_view name) {
    if (KeepsItsPlace(name)) return std::string(name);
    // Candidate is reused as the string buffer; after a hit it holds the full name that is
    // returned.
    const auto exists = [this, name](const std::string& folder) {
        Candidate.assign(folder).append(name);
        return Exists ? Exists->FileExists(Candidate) : platform::Paths::FileExists(Candidate);
    };
    // The folders are tried in order and || stops at the first hit. Outside a load, the working
    // folder is read again on every call.
    if (exists(XmlFolder) || exists(platform::Paths::ProgramFolder()) ||
        exists(Exists ? WorkingFolderText : WorkingFolder()))
        return Candidate;
    // Pictures inside the packages are found by this name.
    return XmlFolder + std::string(name);
}

platform::StringList VXmlFactory::AttributeList(const XmlElement& element) {
    static constexpr std::string_view kClipPrefix = "(bitmapclip)";
    static constexpr std::string_view kSurfacePrefix = "(surface)";
    platform::StringList lines;
    for (platform::XmlAttribute attribute = element.FirstAttribute(); attribute; attribute = attribute.Next()) {
        // Values are lowercased too, so the prefixes match in any case. For example,
        // Caption="(Surface)Back" becomes caption=(surface)back once surface back has been looked
        // up.
        std::string value = platform::LowerAsciiGbk(attribute.Value());
        // The object is looked up (a surface loaded) so that a bad name fails the load, but the line
        // keeps the name: an address never travels as text.
        if (value.starts_with(kClipPrefix))
            Clips.GetClip(std::string_view(value).substr(kClipPrefix.size()));
        else if (value.starts_with(kSurfacePrefix))
            Surfaces.GetSurface(std::string_view(value).substr(kSurfacePrefix.size()), 1, 1, true);
        lines.Add(platform::LowerAsciiGbk(attribute.Name()) + "=" + value);
    }
    return lines;
}

void VXmlFactory::Visit(const XmlElement& element, int depth) {
    CheckDepth(depth);
    // The result is discarded: the call is made for its lookups, so a bad reference in any element
    // fails the load.
    AttributeList(element);
    // Any other element is walked into its children, so the lists may sit at any depth, with each
    // child one level deeper.
    if (element.NameIs("surfacelist"))
        ReadSurfaces(element);
    else if (element.NameIs("bitmapcliplist"))
        ReadClips(element);
    else if (element.NameIs("spriteengine"))
        ReadSprites(element, nullptr, depth + 1);
    else
        for (XmlElement child = element.FirstChild(); child; child = child.NextSibling()) Visit(child, depth + 1);
}

void VXmlFactory::ReadSurfaces(const XmlElement& list) {
    ListChildren(list, Items);
    // The reservation counts every child, including non-surface ones skipped below.
    Surfaces.Reserve(static_cast<int32_t>(Items.size()));
    for (const XmlElement& item : Items) {
        if (!item.NameIs("surface")) continue;
        const Attributes<kSurfaceAttributes.size()> attributes(item, kSurfaceNames);
        const std::string name(attributes.Required(0));
        std::string fileName = ResolveFileName(attributes.Required(1));
        const bool transparent = StrToBool(attributes.Required(2));
        // autoscale defaults to true; the presence of aliasname, even with an empty value, makes
        // an alias surface.
        const bool scalable = StrToBool(attributes.Optional(3, "true"));
        if (attributes.Has(4))
            Surfaces.AddAliasSurface(name, std::move(fileName), std::string(attributes.Optional(4)), transparent,
                                     scalable);
        else
            Surfaces.AddSurface(name, std::move(fileName), transparent, scalable);
    }
}

void VXmlFactory::ReadClips(const XmlElement& list) {
    ListChildren(list, Items);
    Clips.Reserve(static_cast<int32_t>(Items.size()));
    for (const XmlElement& item : Items) {
        const Attributes<kClipAttributes.size()> attributes(item, kClipNames);
        const std::string name(attributes.Required(0));
        // Every child of the clip list is read as a clip; rows and cols come from StrToInt.
        AbstractSurface* surface = Surfaces.GetSurface(attributes.Required(1), 1, 1, false);
        const int32_t rows = StrToInt(attributes.Required(2));
        const int32_t cols = StrToInt(attributes.Required(3));
        Clips.AddClip(name, rows, cols, surface);
    }
}

void VXmlFactory::ReadSprites(const XmlElement& list, AbstractSprite* parent, int depth) {
    // Checked on each nested level, so sprites nested deeper than kMaxXmlDepth abort the whole
    // load and are rolled back.
    CheckDepth(depth);
    for (XmlElement item = list.FirstChild(); item; item = item.NextSibling()) {
        if (!item.NameIs("sprite")) continue;
        const platform::StringList properties = AttributeList(item);
        // A missing name or type becomes an empty string, and the empty type goes to FindClass
        // like any other.
        std::unique_ptr<AbstractSprite> made = SpriteFactory->CreateSprite(
            std::string(Attributes<kSpriteAttributes.size()>(item, kSpriteNames).Optional(0)),
            std::string(Attributes<kSpriteAttributes.size()>(item, kSpriteNames).Optional(1)), properties);
        // The raw pointer is kept before ownership moves, so the recursion below can add this
        // sprite's children into it.
        AbstractSprite* sprite = made.get();
        // A nested sprite goes to its parent, a top-level one to the engine, and without an engine
        // to Sprites.
        if (parent)
            parent->AddChild(std::move(made));
        else if (Engine)
            Engine->AddSprite(std::move(made));
        else
            Sprites.push_back(std::move(made));
        ReadSprites(item, sprite, depth + 1);
    }
}

}  // namespace morvek
