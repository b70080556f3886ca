#include "sprites/SurfaceList.h"

#include <utility>

#include "platform/TextCase.h"

namespace morvek {

VObjList::~VObjList() { Clear(); }

size_t VObjList::FoldedHash::operator()(std::string_view name) const {
    // FNV-1a over the bytes LowerAsciiGbk would give: a trail byte is not folded.
    uint64_t hash = 0xcbf29ce484222325u;
    for (size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (platform::IsGbkLeadByte(c) && i + 1 < name.size()) {
            hash = (hash ^ c) * 0x100000001b3u;
            c = static_cast<unsigned char>(name[++i]);
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<unsigned char>(c - 'A' + 'a');
        }
        hash = (hash ^ c) * 0x100000001b3u;
    }
    return size_t(hash);
}

bool VObjList::FoldedEqual::operator()(std::string_view a, std::string_view b) const {
    return platform::SameTextGbk(a, b);
}

AbstractPropertyObject* VObjList::GetItem(int32_t index) const {
    if (index < 0 || index >= Count()) throw EListError(index);
    return Items[static_cast<size_t>(index)].get();
}

void VObjList::Clear() { TruncateTo(0); }

void VObjList::TruncateTo(int32_t count) {
    if (count < 0) count = 0;
    if (count >= Count()) return;
    while (Count() > count) Items.pop_back();
    if (count == 0)
        Names.clear();
    else
        std::erase_if(Names, [count](const auto& entry) { return entry.second >= count; });
}

int32_t VObjList::IndexOf(std::string_view name) const {
    const auto found = Names.find(name);
    return found == Names.end() ? -1 : found->second;
}

AbstractPropertyObject* VObjList::Find(std::string_view name) const {
    const int32_t index = IndexOf(name);
    return index < 0 ? nullptr : Items[static_cast<size_t>(index)].get();
}

void VObjList::Reserve(int32_t more) {
    if (more <= 0) return;
    Items.reserve(Items.size() + size_t(more));
    Names.reserve(Items.size() + size_t(more));
}

AbstractPropertyObject* VObjList::Append(std::unique_ptr<AbstractPropertyObject> object) {
    const int32_t index = Count();
    Names.try_emplace(object->GetName(), index);
    object->SetOnNameChange(TNameChangeEvent::Of<&VObjList::NameChanged>(this));
    Items.push_back(std::move(object));
    return Items.back().get();
}

void VObjList::NameChanged(AbstractPropertyObject* object, const std::string& oldName, const std::string& newName) {
    const auto found = Names.find(oldName);
    if (found == Names.end()) throw EFindException("can not find obj named: " + oldName);
    if (Items[static_cast<size_t>(found->second)].get() != object) {
        // A later object of a name listed twice: the first keeps that name, and this one may take
        // a free new one.
        for (size_t i = 0; i < Items.size(); ++i)
            if (Items[i].get() == object) Names.try_emplace(newName, static_cast<int32_t>(i));
        return;
    }
    const int32_t index = found->second;
    Names.erase(found);
    Names[newName] = index;
}

VSurfaceList::VSurfaceList(AbstractGraphicFactory& factory, bool lazyLoad) : Factory(factory), LazyLoad(lazyLoad) {}

AbstractSurface* VSurfaceList::AddSurface(const std::string& name, std::string fileName, bool transparent,
                                          bool scalable) {
    std::unique_ptr<AbstractSurface> surface = Factory.CreateSurface();
    surface->SetName(name);
    surface->FileName = std::move(fileName);
    surface->SetTransparent(transparent);
    surface->Scalable = scalable;
    if (!LazyLoad) surface->Reload(1, 1);
    return static_cast<AbstractSurface*>(Append(std::move(surface)));
}

AbstractSurface* VSurfaceList::AddDrawnSurface(const std::string& name, int32_t width, int32_t height) {
    std::unique_ptr<AbstractSurface> surface = Factory.CreateSurface();
    surface->SetName(name);
    surface->Scalable = false;
    surface->SetWidth(width);
    surface->SetHeight(height);
    return static_cast<AbstractSurface*>(Append(std::move(surface)));
}

AbstractSurface* VSurfaceList::AddAliasSurface(const std::string& name, std::string fileName,
                                               const std::string& aliasName, bool transparent, bool scalable) {
    AbstractSurface* surface = AddSurface(name, std::move(fileName), transparent, scalable);
    surface->SetAliasName(aliasName);
    return surface;
}

AbstractSurface* VSurfaceList::GetSurface(std::string_view name, int32_t rows, int32_t cols, bool loadIfEmpty) {
    auto* surface = static_cast<AbstractSurface*>(Find(name));
    if (!surface) throw EListError(-1);
    if (loadIfEmpty && surface->IsEmpty()) surface->Reload(rows, cols);
    return surface;
}

VBitmapClipList::VBitmapClipList(AbstractGraphicFactory& factory) : Factory(factory) {}

VBitmapClip* VBitmapClipList::AddClip(const std::string& name, int32_t rows, int32_t cols, AbstractSurface* surface) {
    return static_cast<VBitmapClip*>(Append(std::make_unique<VBitmapClip>(Factory, surface, name, rows, cols)));
}

VBitmapClip* VBitmapClipList::GetClip(std::string_view name) const {
    auto* clip = static_cast<VBitmapClip*>(Find(name));
    if (!clip) throw EListError(-1);
    return clip;
}

}  // namespace morvek
