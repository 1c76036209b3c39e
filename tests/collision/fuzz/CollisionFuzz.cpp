// Feeds arbitrary bytes to the readers of the collision library's outside
// data: the surface-definition parser, and the collision-mesh images of a
// chunked file, each linked mesh then queried. The first byte picks the
// reader; the rest is the file, placed in a game-heap buffer as the resource
// manager places it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "collision/shapes/BktCollShapeMeshNode.h"
#include "collision/shapes/EmCollShapeMesh.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/shapes/EmTriangleCallBack.h"
#include "collision/body/SurfaceType.h"
#include "collision/body/SurfaceTypesParser.h"
#include "foundation/DebugTTY.h"
#include "foundation/memory/GlobalAllocation.h"
#include "resources/formats/DataRegistries.h"
#include "resources/formats/KViffLoader.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;
constexpr uint8_t kReaders = 2;

// The text as a loaded text resource: zero-terminated. Every record it
// filled is looked up again, so a tree the parse broke shows.
void ParseSurfaces(char* text)
{
    ResetSurfaceTypes();
    ParseSurfaceDefinitionText(text);
    for (uint32_t i = 0; i < g_numSurfaceTypes; ++i)
        if (LookupSurface(g_surfaceTypes[i].mNameHash) == nullptr)
            __builtin_trap();
    STP_GetSurfaceFXUsed(0);
}

// Reads every vertex of every triangle it is handed.
class TouchTriangles final : public EmTriangleCallBack {
public:
    void ProcessTriangle(EmCollShapeTriangle& triangle) override
    {
        for (uint32_t i = 0; i < 3; ++i) {
            KoVector3 v;
            triangle.GetLocalVertex(i, v);
            m_sum += v.x + v.y + v.z;
        }
        m_sum += static_cast<float>(triangle.GetSurfaceType());
    }
    void ProcessTriangleArray(int count, EmCollShapeTriangle* triangles, const uint16_t* indices, uint16_t) override
    {
        for (int i = 0; i < count; ++i)
            ProcessTriangle(triangles[indices[i]]);
    }
    void ProcessTriangleArray(int, EmCollShapeTriangle*, const int32_t*, uint16_t) override {}

    float m_sum = 0.0f;
};

void Cast(const EmCollShape& shape, const KoVector3& start, const KoVector3& dir, bool singleSided)
{
    EmCollisionRayCastResult result;
    EmRayCastTriangleCallBack callback(start, dir, result, nullptr, singleSided);
    callback.m_searchFlags = 0xFFFF;
    EmAABB box;
    box.m_Min = KoVector3::GetMin(start, start + dir);
    box.m_Max = KoVector3::GetMax(start, start + dir);
    static_cast<const EmCollShapeConcave&>(shape).RayCast(box, callback);
    if (result.m_pTriangle != nullptr) {
        KoVector3 v;
        result.m_pTriangle->GetLocalSupporVert(dir, v);
    }
}

// Everything the game asks of a mesh: its triangles near its whole box,
// rays across it both ways, and node shapes for the root's children.
void QueryMesh(CollisionHeader* header)
{
    EmCollShapeMesh mesh(header);
    const KoVector3 lo = mesh.m_vLocalAABB.m_Min;
    const KoVector3 hi = mesh.m_vLocalAABB.m_Max;
    TouchTriangles touch;
    touch.m_searchFlags = 0xFFFF;
    mesh.ProcessTriangles(mesh.m_vLocalAABB, touch);
    Cast(mesh, lo, hi - lo, true);
    Cast(mesh, hi, lo - hi, false);
    const EmCollShapeMesh::MeshHeader* image = mesh.GetMeshHeader();
    if (image == nullptr || image->m_pOctreeNodes[0].m_numTriangles != 0)
        return;
    const KoVector3 centre = (mesh.m_meshBounds.m_vMins + mesh.m_meshBounds.m_vMaxs) * 0.5f;
    for (uint32_t k = 0; k < 8; ++k) {
        const uint16_t child = image->m_pOctreeNodes[0].m_childIndices[k];
        if (child == 0)
            continue;
        BktCollShapeMeshNode node(&mesh, &image->m_pOctreeNodes[child], Aabb(mesh.m_meshBounds.m_vMins, centre));
        node.ProcessTriangles(mesh.m_vLocalAABB, touch);
        Cast(node, lo, hi - lo, false);
    }
}

// The file linked as a track file is; each mesh it registered is queried.
void LinkMeshes(char* buffer, uint32_t size)
{
    static KViffLoader loader;
    static const bool ready = [] {
        loader.RegisterChunkHandler<CollisionDataLoader>(ChunkId("COLI"));
        EmCollisionCache::CreateCache();
        static char surfaces[] = "road { } reset { g_reset true } barrier { }";
        ResetSurfaceTypes();
        ParseSurfaceDefinitionText(surfaces);
        return true;
    }();
    (void)ready;
    const KViffFileHandle file{reinterpret_cast<ChunkHeader*>(buffer), static_cast<int32_t>(size), nullptr, 0};
    if (!loader.LinkFile(file, "fuzz.vif"))
        return;
    // Linked: the block headers are in host order and every size fits.
    for (uint32_t pos = 0; pos < size;) {
        const auto* chunk = reinterpret_cast<const ChunkHeader*>(buffer + pos);
        const uint32_t relocation = pos + chunk->chunk_size;
        auto* header = reinterpret_cast<CollisionHeader*>(buffer + pos + sizeof(ChunkHeader));
        if (chunk->id == ChunkId("COLI") && chunk->data_size >= sizeof(CollisionHeader) &&
            g_collisionDataManager.Find(header->m_nameHash) == header)
            QueryMesh(header);
        pos = relocation + reinterpret_cast<const ChunkHeader*>(buffer + relocation)->chunk_size;
    }
    loader.UnlinkFile(file);
}

} // namespace

// Refusals print on the debug channels: off, or they would flood the output.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_activeTTYOutputTypes = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The loaders never hand an empty file on (the disc read refuses it).
    if (size < 2 || size > kMaxInput)
        return 0;
    const uint8_t reader = data[0] % kReaders;
    const auto bytes = static_cast<uint32_t>(size - 1);
    // Exactly the file (and the zero a text file is loaded with), so that a
    // read past it meets the heap's poisoned block tail.
    const bool text = reader == 0;
    auto* buffer = static_cast<char*>(mem::memalign(64, bytes + (text ? 1 : 0)));
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, data + 1, bytes);
    if (text)
        buffer[bytes] = '\0';
    switch (reader) {
    case 0:
        ParseSurfaces(buffer);
        break;
    default:
        LinkMeshes(buffer, bytes);
        break;
    }
    mem::free(buffer);
    return 0;
}
