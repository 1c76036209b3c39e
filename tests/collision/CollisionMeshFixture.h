#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CollisionMeshBuilder.h"
#include "CollisionTestCache.h"
#include "ViffFileWriter.h"
#include "collision/shapes/EmCollShapeMesh.h"
#include "collision/body/SurfaceType.h"
#include "collision/body/SurfaceTypesParser.h"
#include "resources/formats/ChunkHeader.h"
#include "resources/formats/DataRegistries.h"
#include "resources/formats/KViffLoader.h"

// A chunked file of collision meshes linked as the game links a track file
// (the COLI handler only); unlinked when it goes.
class LinkedMeshFile {
public:
    explicit LinkedMeshFile(const std::vector<ViffPayload>& meshes)
    {
        m_loader.RegisterChunkHandler<CollisionDataLoader>(ChunkId("COLI"));
        ViffFileWriter writer;
        for (const ViffPayload& mesh : meshes)
            writer.AddChunk(ChunkId("COLI"), mesh);
        m_bytes = writer.Bytes();
        m_file = {reinterpret_cast<ChunkHeader*>(m_bytes.data()), static_cast<int32_t>(m_bytes.size()), nullptr, 0};
        m_linked = m_loader.LinkFile(m_file, "meshes.vif");
    }
    ~LinkedMeshFile()
    {
        if (m_linked)
            m_loader.UnlinkFile(m_file);
    }
    LinkedMeshFile(const LinkedMeshFile&) = delete;
    LinkedMeshFile& operator=(const LinkedMeshFile&) = delete;

    static CollisionHeader* Find(const char* name) { return g_collisionDataManager.Find(name); }
    // The first chunk's payload, as linking left it.
    const uint8_t* Payload() const { return m_bytes.data() + sizeof(ChunkHeader); }

private:
    KViffLoader m_loader;
    std::vector<uint8_t> m_bytes;
    KViffFileHandle m_file{};
    bool m_linked = false;
};

// Meshes over a small surface table: road, grass, a reset strip and two
// barriers whose surfaces drive like road.
class CollisionMeshTest : public CollisionTest {
protected:
    CollisionMeshTest()
    {
        ResetSurfaceTypes();
        std::string text = "road { } grass { g_grip 0.5 } reset { g_reset true } barrier_rock { } barrier_stone { }";
        text.push_back('\0');
        m_surfaceText.assign(text.begin(), text.end());
        g_activeTTYOutputTypes = 0;
        ParseSurfaceDefinitionText(m_surfaceText.data());
    }
    ~CollisionMeshTest() override
    {
        ResetSurfaceTypes();
        g_activeTTYOutputTypes = m_savedTTY;
    }

    static ViffPayload Payload(const CollisionMeshSource& source, OctreeLimits limits = {})
    {
        ViffPayload payload;
        std::string error;
        EXPECT_TRUE(BuildCollisionMeshPayload(source, limits, &payload, &error)) << error;
        return payload;
    }

    // A flat square of `cells` x `cells` unit cells at height 0 from (0, 0, 0)
    // (two triangles a cell, facing up), on surface `surface`.
    static CollisionMeshSource Grid(const char* name, uint32_t cells, const char* surface = "road",
                                    uint16_t flags = 0x0001)
    {
        CollisionMeshSource m;
        m.name = name;
        for (uint32_t z = 0; z <= cells; ++z)
            for (uint32_t x = 0; x <= cells; ++x)
                m.vertices.push_back({static_cast<float>(x), 0.0f, static_cast<float>(z)});
        const uint32_t row = cells + 1;
        for (uint32_t z = 0; z < cells; ++z) {
            for (uint32_t x = 0; x < cells; ++x) {
                const uint32_t a = z * row + x;
                m.triangles.push_back({{a, a + row, a + 1}, surface, flags});
                m.triangles.push_back({{a + 1, a + row, a + row + 1}, surface, flags});
            }
        }
        return m;
    }

    std::vector<char> m_surfaceText;
    uint32_t m_savedTTY = g_activeTTYOutputTypes;
};
