#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../collision/CollisionTestCache.h"
#include "../framework/GameTimeScope.h"
#include "TrackFile.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/GlobalAllocation.h"
#include "resources/setup/CollidableBodySetup.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/circuit/TrackChunkHandlers.h"

// A chunked file linked in game memory as the resource manager links a
// track file, and unlinked when it goes.
class LinkedFile {
public:
    explicit LinkedFile(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& graphics = {})
    {
        RegisterGameChunkHandlers(g_kviff_loader);
        RegisterTrackChunkHandlers(g_kviff_loader);
        m_data = Copy(bytes);
        m_graphics = Copy(graphics);
        m_handle = {reinterpret_cast<ChunkHeader*>(m_data), static_cast<int32_t>(bytes.size()), m_graphics,
                    static_cast<uint32_t>(graphics.size())};
        m_linked = g_kviff_loader.LinkFile(m_handle, "test.vif");
        EXPECT_TRUE(m_linked);
    }
    ~LinkedFile()
    {
        if (m_linked)
            g_kviff_loader.UnlinkFile(m_handle);
        mem::free(m_data);
        mem::free(m_graphics);
    }
    LinkedFile(const LinkedFile&) = delete;
    LinkedFile& operator=(const LinkedFile&) = delete;

private:
    static char* Copy(const std::vector<uint8_t>& bytes)
    {
        if (bytes.empty())
            return nullptr;
        auto* p = static_cast<char*>(mem::memalign(32, static_cast<uint32_t>(bytes.size())));
        std::memcpy(p, bytes.data(), bytes.size());
        return p;
    }

    char* m_data = nullptr;
    char* m_graphics = nullptr;
    KViffFileHandle m_handle{};
    bool m_linked = false;
};

// The track file of a description, built by the track tools.
inline std::unique_ptr<LinkedFile> LinkTrack(const std::string& description)
{
    std::vector<uint8_t> file, graphics;
    std::string error;
    EXPECT_TRUE(BuildTrackFile(description, &file, &error, &graphics)) << error;
    return std::make_unique<LinkedFile>(file, graphics);
}

// A track's set-up as the sample disc's script makes it: the track's name
// and one drivable collision object of the mesh "track".
inline void DescribeTrackSetup(TrackSetup& setup, const char* name)
{
    setup.SetTrackName(name);
    EmCollisionObjSetup* ground = setup.AddEmCollisionObjSetup(Hash("ground"));
    ground->m_uPhysObjectType = 0x1 | kPhysObjectType_Drivable;
    ground->m_bIsDrivable = true;
    EmCollisionShapeSetup* mesh = ground->AddEmCollisionShapeSetup(eMESH_TYPE);
    mesh->m_szMeshName = new char[sizeof "track"];
    std::memcpy(mesh->m_szMeshName, "track", sizeof "track");
}

// A circuit in a collision world of its own, configured with a track's
// set-up; cleaned up fully when the test ends.
class CircuitTest : public CollisionTest {
protected:
    CircuitTest() : m_setup(Hash("harbour_easy"))
    {
        g_pCollisionWorld = &m_world;
        m_savedTTY = g_activeTTYOutputTypes;
        g_activeTTYOutputTypes = 0;
        DescribeTrackSetup(m_setup, "harbour_easy");
        m_circuit = std::make_unique<Circuit>();
        m_circuit->Configure(&m_setup);
    }
    ~CircuitTest() override
    {
        m_circuit.reset();
        m_track.reset();
        Viff::NavData::Navigation::SetNavigation(nullptr);
        g_pCollisionWorld = nullptr;
        g_activeTTYOutputTypes = m_savedTTY;
    }

    // Links the track of the description, then sets the circuit up on it.
    void SetUpOn(const std::string& description)
    {
        m_track.reset(); // the registries keep the first of a name
        m_track = LinkTrack(description);
        m_circuit->Setup(false);
    }

    GameTimeScope m_time;
    EmCollisionWorld m_world;
    TrackSetup m_setup;
    std::unique_ptr<LinkedFile> m_track; // outlives the circuit
    std::unique_ptr<Circuit> m_circuit;
    uint32_t m_savedTTY = 0;
};

// The description of a flat ring of `points` points, radius 100, driven
// anticlockwise from +X, with a forest; `extra` adds directives.
inline std::string RingDescription(int points, const std::string& extra, float height = 0.0f)
{
    std::string text = "track ring\nforest track.Forest\n" + extra + "\n";
    for (int i = 0; i < points; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / points;
        text += "point " + std::to_string(100.0 * std::cos(a)) + " " + std::to_string(height) + " " +
                std::to_string(100.0 * std::sin(a)) + "\n";
    }
    return text;
}
