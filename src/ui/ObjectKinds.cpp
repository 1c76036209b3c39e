/*
 * Maps an object's type word to the size and in-place constructor of the class that implements it.
 * The table is fixed at compile time, and FindObjectKind searches it linearly.
 */
#include "ui/ObjectKinds.h"

#include <new>

#include "resources/ChunkHeader.h"
#include "ui/CCallbackObject.h"
#include "ui/CGouraudObject.h"
#include "ui/CGroupObject.h"
#include "ui/CMarkerObject.h"
#include "ui/CMessageBox.h"
#include "ui/CParticleSystemObject.h"
#include "ui/CPointerAreaObject.h"
#include "ui/CScissorObject.h"
#include "ui/CTextObject.h"
#include "ui/CTextureObject.h"

namespace {

// Builds the object in storage the caller provides, which must hold sizeof(T) bytes at T's
// alignment; nothing is allocated here.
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

// A class is found by its type word only through a row here.
constexpr ObjectKind kKinds[] = {
    Kind<CCallbackObject>(ChunkId("GNRC")),       Kind<CGouraudObject>(ChunkId("GORD")),
    Kind<CGroupObject>(ChunkId("GROP")),          Kind<CMarkerObject>(ChunkId("HELP")),
    Kind<CMessageBox>(ChunkId("MSGB")),           Kind<CParticleSystemObject>(ChunkId("PART")),
    Kind<CPointerAreaObject>(ChunkId("PNTR")),    Kind<CScissorObject>(ChunkId("SCIS")),
    Kind<CTextObject>(ChunkId("TEXT")),           Kind<CTextureObject>(ChunkId("TXTR")),
};

} // namespace

// The result points into the static table and stays valid; an unlisted type gives null.
const ObjectKind* FindObjectKind(uint32_t type)
{
    for (const ObjectKind& kind : kKinds) {
        if (kind.type == type)
            return &kind;
    }
    return nullptr;
}
