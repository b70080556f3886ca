/*
 * Keeps named, owned property objects in index order, with an open-addressing table mapping each
 * name to its index. Names match with ASCII letters case-folded and GBK double-byte characters
 * kept as they are. Objects live either in a per-list arena (ObjectStorage) or on the heap, and
 * the Disposer on each owning pointer destroys either kind accordingly. Clear releases the arena
 * only after every object is gone, and each appended object reports renames through NameChanged so
 * the table follows them. VSurfaceList and VBitmapClipList build surfaces and clips through a
 * graphic factory, append them, and look them up by name, throwing EListError when a name is
 * absent.
 */
#include "sprites/SurfaceList.h"

#include <utility>

#include "platform/TextCase.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Set under AddressSanitizer by either compiler's detection macro, so that blocks handed back to
// the arena can be poisoned.
#define MORVEK_OBJECTS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MORVEK_OBJECTS_ASAN 1
#endif
#ifdef MORVEK_OBJECTS_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace morvek {

VObjList::~VObjList() { Clear(); }

uint32_t VObjList::NameTable::Hash(std::string_view name) {
    // FNV-1a over the bytes LowerAsciiGbk would give: a trail byte is not folded.
    uint64_t hash = 0xcbf29ce484222325u;
    for (size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        // A lead byte in the last position has no trail byte and is hashed on its own.
        if (platform::IsGbkLeadByte(c) && i + 1 < name.size()) {
            hash = (hash ^ c) * 0x100000001b3u;
            c = static_cast<unsigned char>(name[++i]);
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<unsigned char>(c - 'A' + 'a');
        }
        hash = (hash ^ c) * 0x100000001b3u;
    }
    // The low bits pick the slot: the high ones are folded into them.
    return uint32_t(hash ^ (hash >> 32));
}

// Returns the slot holding an equal name, or the empty slot where that name would go. The stored
// hash is compared first, so SameTextGbk runs only on likely matches.
size_t VObjList::NameTable::Probe(std::string_view name, uint32_t hash) const {
    // Never full (see Reserve): the probe ends at the name or at an empty slot.
    const size_t mask = slots_.size() - 1;
    for (size_t i = Home(hash);; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.index < 0 || (slot.hash == hash && platform::SameTextGbk(names_[i], name))) return i;
    }
}

int32_t VObjList::NameTable::Find(std::string_view name) const {
    // An empty table may have no slots at all, so Probe is never reached with a size of 0.
    if (used_ == 0) return -1;
    return slots_[Probe(name, Hash(name))].index;
}

bool VObjList::NameTable::Insert(std::string_view name, int32_t index) {
    // Space is reserved before probing because Grow moves slots. A name already present keeps its
    // old index and false is returned.
    Reserve(used_ + 1);
    const uint32_t hash = Hash(name);
    const size_t at = Probe(name, hash);
    if (slots_[at].index >= 0) return false;
    slots_[at] = {hash, index};
    names_[at] = name;
    ++used_;
    return true;
}

void VObjList::NameTable::Assign(std::string_view name, int32_t index) {
    if (Insert(name, index)) return;
    // For a name already present, the index is replaced in place.
    slots_[Probe(name, Hash(name))].index = index;
}

bool VObjList::NameTable::Erase(std::string_view name) {
    if (used_ == 0) return false;
    const size_t at = Probe(name, Hash(name));
    if (slots_[at].index < 0) return false;
    EraseAt(at);
    return true;
}

void VObjList::NameTable::EraseAt(size_t position) {
    // Later slots of the run move back into the hole where their home allows: every name stays
    // reachable from its home without marks of erased ones.
    const size_t mask = slots_.size() - 1;
    size_t hole = position;
    for (size_t i = (hole + 1) & mask; slots_[i].index >= 0; i = (i + 1) & mask) {
        // For example, with mask 15 and a hole at 5, an entry at 6 whose home is 6 stays, since
        // its home distance of 0 is less than its distance of 1 to the hole. An entry at 7 homed
        // at 4 (distance 3 against 2) moves into 5, and 7 becomes the hole. The loop stops at the
        // first empty slot.
        if (((i - Home(slots_[i].hash)) & mask) < ((i - hole) & mask)) continue;
        slots_[hole] = slots_[i];
        names_[hole] = std::move(names_[i]);
        hole = i;
    }
    slots_[hole] = {};
    names_[hole].clear();
    --used_;
}

void VObjList::NameTable::EraseFrom(int32_t count) {
    // Rebuilds at the same size, keeping only names whose index is below count; a count of zero or
    // less empties the table.
    if (count <= 0) return Clear();
    std::vector<Slot> slots(slots_.size());
    std::vector<std::string> names(slots_.size());
    slots.swap(slots_);
    names.swap(names_);
    used_ = 0;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].index >= 0 && slots[i].index < count) Insert(names[i], slots[i].index);
}

void VObjList::NameTable::Clear() {
    slots_.clear();
    names_.clear();
    used_ = 0;
}

void VObjList::NameTable::Reserve(size_t count) {
    // At most two thirds full, which keeps the runs of linear probing short.
    const size_t wanted = count + count / 2 + 1;
    if (wanted <= slots_.size()) return;
    size_t size = 16;
    while (size < wanted) size *= 2;
    Grow(size);
}

void VObjList::NameTable::Grow(size_t size) {
    std::vector<Slot> slots(size);
    std::vector<std::string> names(size);
    slots.swap(slots_);
    names.swap(names_);
    const size_t mask = size - 1;
    // Entries are reinserted by their stored hash without comparing names, since no two are equal
    // and the new table starts empty.
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].index < 0) continue;
        size_t at = Home(slots[i].hash);
        while (slots_[at].index >= 0) at = (at + 1) & mask;
        slots_[at] = slots[i];
        names_[at] = std::move(names[i]);
    }
}

void* VObjList::ObjectStorage::do_allocate(size_t bytes, size_t alignment) {
    void* place = arena_.allocate(bytes, alignment);
    // The last block is remembered so that NewSurface can hand the Disposer of the object just
    // built its address and size.
    last_ = {place, bytes};
    return place;
}

// Blocks are not reused one by one; memory comes back only with Release. Under ASan the block is
// poisoned, so a later touch of the destroyed object is reported.
void VObjList::ObjectStorage::do_deallocate([[maybe_unused]] void* place, [[maybe_unused]] size_t bytes, size_t) {
#ifdef MORVEK_OBJECTS_ASAN
    ASAN_POISON_MEMORY_REGION(place, bytes);
#endif
}

void VObjList::ObjectStorage::Release() { arena_.release(); }

void VObjList::Disposer::operator()(AbstractPropertyObject* object) const {
    // An object without storage came from the heap; an arena object is destroyed in place and its
    // block handed back to the storage.
    if (!storage) {
        delete object;
        return;
    }
    object->~AbstractPropertyObject();
    storage->deallocate(block.place, block.size);
}

AbstractPropertyObject* VObjList::GetItem(int32_t index) const {
    // An out-of-range index throws rather than returning null.
    if (index < 0 || index >= Count()) throw EListError(index);
    return Items[static_cast<size_t>(index)].get();
}

void VObjList::Clear() {
    // Every object is destroyed before the arena is released, since arena objects live in its
    // memory.
    TruncateTo(0);
    Objects.Release();
}

void VObjList::TruncateTo(int32_t count) {
    if (count < 0) count = 0;
    if (count >= Count()) return;
    while (Count() > count) Items.pop_back();
    Names.EraseFrom(count);
}

int32_t VObjList::IndexOf(std::string_view name) const { return Names.Find(name); }

AbstractPropertyObject* VObjList::Find(std::string_view name) const {
    const int32_t index = IndexOf(name);
    return index < 0 ? nullptr : Items[static_cast<size_t>(index)].get();
}

void VObjList::Reserve(int32_t more) {
    if (more <= 0) return;
    // Both are reserved for the current count plus more, so appends up to that count neither
    // reallocate Items nor regrow the table.
    Items.reserve(Items.size() + size_t(more));
    Names.Reserve(Items.size() + size_t(more));
}

AbstractPropertyObject* VObjList::Append(std::unique_ptr<AbstractPropertyObject> object) {
    return Append(Owned(object.release()));
}

AbstractPropertyObject* VObjList::Append(Owned object) {
    const int32_t index = Count();
    // If the name is already listed, Insert leaves the first object mapped to it, and this one is
    // reachable only by index.
    Names.Insert(object->GetName(), index);
    object->SetOnNameChange(TNameChangeEvent::Of<&VObjList::NameChanged>(this));
    Items.push_back(std::move(object));
    return Items.back().get();
}

void VObjList::NameChanged(AbstractPropertyObject* object, const std::string& oldName, const std::string& newName) {
    // A name not in the table throws EFindException.
    const int32_t index = Names.Find(oldName);
    if (index < 0) throw EFindException("can not find obj named: " + oldName);
    if (Items[static_cast<size_t>(index)].get() != object) {
        // A later object of a name listed twice: the first keeps that name, and this one may take
        // a free new one.
        for (size_t i = 0; i < Items.size(); ++i)
            if (Items[i].get() == object) Names.Insert(newName, static_cast<int32_t>(i));
        return;
    }
    // Erasing first lets an unused newName take the freed slot. If newName is already listed,
    // Assign points it at this object instead.
    Names.Erase(oldName);
    Names.Assign(newName, index);
}

VSurfaceList::VSurfaceList(AbstractGraphicFactory& factory, bool lazyLoad) : Factory(factory), LazyLoad(lazyLoad) {}

VObjList::Owned VSurfaceList::NewSurface() {
    // When the factory can build in this list's arena, the Disposer gets the storage and the block
    // just allocated; otherwise the surface is heap-owned.
    if (AbstractSurface* made = Factory.CreateSurfaceIn(Storage())) return Owned(made, {&Storage(), Storage().Last()});
    return Owned(Factory.CreateSurface().release());
}

AbstractSurface* VSurfaceList::AddSurface(const std::string& name, std::string fileName, bool transparent,
                                          bool scalable) {
    Owned owned = NewSurface();
    auto* surface = static_cast<AbstractSurface*>(owned.get());
    surface->SetName(name);
    surface->FileName = std::move(fileName);
    surface->SetTransparent(transparent);
    surface->Scalable = scalable;
    // Without lazy loading, Reload runs at once; lazily added surfaces are reloaded by GetSurface
    // when found empty with loadIfEmpty.
    if (!LazyLoad) surface->Reload(1, 1);
    return static_cast<AbstractSurface*>(Append(std::move(owned)));
}

AbstractSurface* VSurfaceList::AddDrawnSurface(const std::string& name, int32_t width, int32_t height) {
    // Drawn surfaces are always heap-owned, have no file and are not scalable.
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
    // A missing name throws EListError(-1) rather than returning null.
    if (!surface) throw EListError(-1);
    if (loadIfEmpty && surface->IsEmpty()) surface->Reload(rows, cols);
    return surface;
}

VBitmapClipList::VBitmapClipList(AbstractGraphicFactory& factory) : Factory(factory) {}

VBitmapClip* VBitmapClipList::AddClip(const std::string& name, int32_t rows, int32_t cols, AbstractSurface* surface) {
    return static_cast<VBitmapClip*>(Append(MakeInStorage<VBitmapClip>(Factory, surface, name, rows, cols)));
}

VBitmapClip* VBitmapClipList::GetClip(std::string_view name) const {
    auto* clip = static_cast<VBitmapClip*>(Find(name));
    // As with surfaces, a missing clip throws instead of returning null.
    if (!clip) throw EListError(-1);
    return clip;
}

}  // namespace morvek
