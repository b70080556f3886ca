#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Exception.h"
#include "foundation/PropertyInterface.h"
#include "graphics/GraphicInter.h"
#include "graphics/graphicFactoryInter.h"
#include "sprites/BitmapClip.h"

namespace morvek {

// A rename under a name its list does not hold: "can not find obj named: <old>".
class EFindException : public Exception {
public:
    using Exception::Exception;
};

// Owned named objects in insertion order, found by name without regard to ASCII case. A name added
// twice stays with the first object; the later one is still owned and listed.
class VObjList {
public:
    VObjList() = default;
    virtual ~VObjList();
    VObjList(const VObjList&) = delete;
    VObjList& operator=(const VObjList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(Items.size()); }
    // EListError outside 0..Count-1.
    virtual AbstractPropertyObject* GetItem(int32_t index) const;
    // Frees every object, last first.
    virtual void Clear();
    // -1 when absent.
    int32_t IndexOf(std::string_view name) const;
    bool Exists(std::string_view name) const { return IndexOf(name) >= 0; }
    // Null when absent.
    AbstractPropertyObject* Find(std::string_view name) const;
    // Frees the objects from that position on, last first, with their names: a failed load leaves
    // the list as it found it.
    void TruncateTo(int32_t count);
    // Room for that many more objects, so that adding them moves and rehashes nothing.
    void Reserve(int32_t more);

protected:
    // The objects a list makes itself live in its own storage: hundreds of them cost a few heap
    // calls, not one each. One freed there has its memory kept (and, under the address sanitizer,
    // marked unusable) until the list is cleared.
    class ObjectStorage final : public std::pmr::memory_resource {
    public:
        struct Allocation {
            void* place = nullptr;
            size_t size = 0;
        };
        // The block the last allocation gave.
        Allocation Last() const { return last_; }
        // Every block back to the heap; nothing may live in them any more.
        void Release();

    private:
        void* do_allocate(size_t bytes, size_t alignment) override;
        void do_deallocate(void* place, size_t bytes, size_t alignment) override;
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

        std::pmr::monotonic_buffer_resource arena_;
        Allocation last_;
    };
    // Frees an object made in the storage by its destructor and the storage, any other by delete.
    struct Disposer {
        ObjectStorage* storage = nullptr;
        ObjectStorage::Allocation block;
        void operator()(AbstractPropertyObject* object) const;
    };
    using Owned = std::unique_ptr<AbstractPropertyObject, Disposer>;

    ObjectStorage& Storage() { return Objects; }
    // An object made in the storage; its constructor's exception frees the block.
    template <typename T, typename... Args>
    Owned MakeInStorage(Args&&... args) {
        void* place = Objects.allocate(sizeof(T), alignof(T));
        try {
            return Owned(::new (place) T(std::forward<Args>(args)...), Disposer{&Objects, {place, sizeof(T)}});
        } catch (...) {
            Objects.deallocate(place, sizeof(T), alignof(T));
            throw;
        }
    }

    // Appends under the object's own name and follows its renames.
    AbstractPropertyObject* Append(std::unique_ptr<AbstractPropertyObject> object);
    AbstractPropertyObject* Append(Owned object);

private:
    // Names as given, hashed and compared without regard to ASCII case: a look-up folds nothing
    // into a new string. Open addressing with linear probing over a power-of-two table that keeps
    // each name's hash, so that a look-up compares text only where the hashes agree.
    class NameTable {
    public:
        // -1 when absent.
        int32_t Find(std::string_view name) const;
        // False, changing nothing, when the name is there already.
        bool Insert(std::string_view name, int32_t index);
        // Inserted, or the index of the name already there replaced.
        void Assign(std::string_view name, int32_t index);
        // False when the name is not there.
        bool Erase(std::string_view name);
        // Every name whose index is that count or above.
        void EraseFrom(int32_t count);
        void Clear();
        // Room for that many names without growing.
        void Reserve(size_t count);

    private:
        struct Slot {
            uint32_t hash = 0;
            int32_t index = -1;  // -1: empty
        };
        static uint32_t Hash(std::string_view name);
        size_t Home(uint32_t hash) const { return hash & (slots_.size() - 1); }
        // The slot holding the name, or the empty slot where it would go.
        size_t Probe(std::string_view name, uint32_t hash) const;
        void EraseAt(size_t position);
        void Grow(size_t size);

        // The slots' hashes and indexes apart from their names: a probe walks a few bytes a slot.
        std::vector<Slot> slots_;
        std::vector<std::string> names_;
        size_t used_ = 0;
    };

    void NameChanged(AbstractPropertyObject* object, const std::string& oldName, const std::string& newName);

    ObjectStorage Objects;  // before Items: it outlives them
    std::vector<Owned> Items;
    NameTable Names;
};

class VSurfaceList : public VObjList {
public:
    // A lazy list loads a picture only when it is first asked for or measured.
    explicit VSurfaceList(AbstractGraphicFactory& factory = GetGraphicFactory(), bool lazyLoad = false);

    bool IsLazy() const { return LazyLoad; }
    AbstractGraphicFactory& GetFactory() const { return Factory; }

    // Loaded at once (one frame) unless the list is lazy; a picture that does not load raises and
    // adds nothing.
    AbstractSurface* AddSurface(const std::string& name, std::string fileName, bool transparent, bool scalable);
    AbstractSurface* AddAliasSurface(const std::string& name, std::string fileName, const std::string& aliasName,
                                     bool transparent, bool scalable);
    // A blank surface of that size for the program to draw on: no file, never scaled.
    AbstractSurface* AddDrawnSurface(const std::string& name, int32_t width, int32_t height);
    // With loadIfEmpty an empty surface is loaded now, cut into whole rows x cols frames. An unknown
    // name raises EListError (-1).
    AbstractSurface* GetSurface(std::string_view name, int32_t rows = 1, int32_t cols = 1, bool loadIfEmpty = true);
    AbstractSurface* Surface(int32_t index) const { return static_cast<AbstractSurface*>(GetItem(index)); }

private:
    // From the factory, in the list's storage where the factory makes surfaces so.
    Owned NewSurface();

    AbstractGraphicFactory& Factory;
    bool LazyLoad;
};

class VBitmapClipList : public VObjList {
public:
    explicit VBitmapClipList(AbstractGraphicFactory& factory = GetGraphicFactory());

    // A clip referring to the surface (not a copy); a bad grid raises naming the clip, adding nothing.
    VBitmapClip* AddClip(const std::string& name, int32_t rows, int32_t cols, AbstractSurface* surface);
    // An unknown name raises EListError (-1).
    VBitmapClip* GetClip(std::string_view name) const;
    VBitmapClip* Clip(int32_t index) const { return static_cast<VBitmapClip*>(GetItem(index)); }

private:
    AbstractGraphicFactory& Factory;
};

}  // namespace morvek
