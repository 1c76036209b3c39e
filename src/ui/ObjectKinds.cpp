#include "ui/ObjectKinds.h"

#include <new>

#include "resources/ChunkHeader.h"
#include "ui/CGroupObject.h"
#include "ui/CTextObject.h"

namespace {

template <typename T>
CObjectEntry* Construct(void* at, const Viff::Object::TableEntry* entry)
{
    return new (at) T(entry);
}

template <typename T>
constexpr ObjectKind Kind(uint32_t type)
{
    static_assert(alignof(T) <= 16, "objects sit at 16-byte boundaries of the scene buffer");
    return ObjectKind{type, sizeof(T), &Construct<T>};
}

constexpr ObjectKind kKinds[] = {
    Kind<CGroupObject>(ChunkId("GROP")),
    Kind<CTextObject>(ChunkId("TEXT")),
};

} // namespace

const ObjectKind* FindObjectKind(uint32_t type)
{
    for (const ObjectKind& kind : kKinds) {
        if (kind.type == type)
            return &kind;
    }
    return nullptr;
}
