/*
 * Maps an object definition's four-character type to the size and in-place constructor of the
 * class behind it. ObjectManager uses an entry to test the room left, to build the object and to
 * count buffer bytes, so all three follow the same row of one table.
 */
#include "ui/objects/ObjectKinds.h"

#include <new>

#include "resources/formats/ChunkHeader.h"
#include "ui/objects/CCallbackObject.h"
#include "ui/objects/CGouraudObject.h"
#include "ui/objects/CGroupObject.h"
#include "ui/objects/CMarkerObject.h"
#include "ui/CMessageBox.h"
#include "ui/objects/CParticleSystemObject.h"
#include "ui/objects/CPointerAreaObject.h"
#include "ui/objects/CScissorObject.h"
#include "ui/objects/CTextObject.h"
#include "ui/objects/CTextureObject.h"

namespace {

template <typename T>
CObjectEntry* Construct(void* at, const Viff::Object::TableEntry* entry)
{
    return new (at) T(entry);
}

template <typename T>
constexpr ObjectKind Kind(uint32_t type)
{
    // Only the plain size is recorded here; the manager aligns each start to 16, which would not
    // be enough for a class needing more.
    static_assert(alignof(T) <= 16, "objects sit at 16-byte boundaries of the scene buffer");
    return ObjectKind{type, sizeof(T), &Construct<T>};
}

constexpr ObjectKind kKinds[] = {
    Kind<CCallbackObject>(ChunkId("GNRC")),       Kind<CGouraudObject>(ChunkId("GORD")),
    Kind<CGroupObject>(ChunkId("GROP")),          Kind<CMarkerObject>(ChunkId("HELP")),
    Kind<CMessageBox>(ChunkId("MSGB")),           Kind<CParticleSystemObject>(ChunkId("PART")),
    Kind<CPointerAreaObject>(ChunkId("PNTR")),    Kind<CScissorObject>(ChunkId("SCIS")),
    Kind<CTextObject>(ChunkId("TEXT")),           Kind<CTextureObject>(ChunkId("TXTR")),
};

} // namespace

const ObjectKind* FindObjectKind(uint32_t type)
{
    for (const ObjectKind& kind : kKinds) {
        if (kind.type == type)
            return &kind;
    }
    // A definition of a type outside the table makes no object and counts no bytes.
    return nullptr;
}
