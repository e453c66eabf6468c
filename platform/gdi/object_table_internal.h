// GDI's handle table: the layer's handle table holding every GDI object under its kind's tag.
#pragma once

#include <windows.h>

#include <memory>

#include "platform/gdi/object_types_internal.h"
#include "platform/handles/handle_table_internal.h"

namespace gdi {

class ObjectTable {
public:
    HGDIOBJ Add(std::unique_ptr<Object> object) { return Insert(object.release()); }
    std::unique_ptr<Object> Remove(HGDIOBJ handle) { return std::unique_ptr<Object>(Take(handle)); }

    // The two halves of Add and Remove without the ownership wrapper, for objects kept on a
    // free list of their own: Insert takes ownership of the object (and deletes it when the
    // table is full), Take gives it back and retires the handle.
    HGDIOBJ Insert(Object* object)
    {
        const uintptr_t handle = table_.Add(TagOf(object->kind), object);
        if (handle == 0) [[unlikely]] {
            delete object;
            return nullptr;
        }
        return reinterpret_cast<HGDIOBJ>(handle);
    }
    Object* Take(HGDIOBJ handle) { return table_.Take(reinterpret_cast<uintptr_t>(handle)); }
    // Retires a handle that Get has just accepted; false when there is no room to remember
    // its slot for reuse, and then the handle stays valid.
    bool Retire(HGDIOBJ handle) { return table_.Retire(reinterpret_cast<uintptr_t>(handle)); }
    // Whether Retire can take a handle without growing its list of free slots.
    bool RetiresWithoutGrowing() const { return table_.RetiresWithoutGrowing(); }

    // The object behind a live GDI handle of any kind.
    Object* Get(HGDIOBJ handle) const { return table_.Find(reinterpret_cast<uintptr_t>(handle)); }
    // The object if the handle names a live object of that kind.
    Object* Get(HGDIOBJ handle, Kind kind) const
    {
        return table_.Get(reinterpret_cast<uintptr_t>(handle), TagOf(kind));
    }

private:
    handles::Table<Object> table_;
};

extern handles::Lasting<ObjectTable> objectTable;
inline ObjectTable& Objects()
{
    return objectTable.value;
}

template <class T>
T* Get(HGDIOBJ handle, Kind kind)
{
    return static_cast<T*>(Objects().Get(handle, kind));
}
inline Bitmap* GetBitmap(HGDIOBJ b)
{
    return Get<Bitmap>(b, Kind::Bitmap);
}
inline Brush* GetBrush(HGDIOBJ b)
{
    return Get<Brush>(b, Kind::Brush);
}
inline Pen* GetPen(HGDIOBJ p)
{
    return Get<Pen>(p, Kind::Pen);
}
inline RegionObject* GetRegionObject(HGDIOBJ r)
{
    return Get<RegionObject>(r, Kind::Region);
}
inline Font* GetFont(HGDIOBJ f)
{
    return Get<Font>(f, Kind::Font);
}

}  // namespace gdi
