#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "CentreLine.h"
#include "NavBuilder.h"
#include "NavModel.h"
#include "TrackSource.h"
#include "track/nav/NavData.h"
#include "track/nav/NavigationDataManager.h"

using namespace Viff::NavData;

// The navigation model of a description; the test fails on a bad one.
inline NavModel ModelOf(const std::string& description)
{
    TrackSource source;
    CentreLine road;
    NavModel model;
    std::string error;
    EXPECT_TRUE(source.Parse(description, &error) && road.Build(source, &error) &&
                BuildNavModel(source, road, &model, &error) && source.CheckAllRead(&error))
        << error;
    return model;
}

// A flat ring of `points` points of the given radius, driven anticlockwise
// seen from above, starting at +X; `extra` adds directives.
inline std::string RingTrack(int points, float radius, const std::string& extra = "", float width = 10.0f)
{
    std::string text = "track ring\n" + extra + "\n";
    for (int i = 0; i < points; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / points;
        text += "point " + std::to_string(radius * std::cos(a)) + " 0 " + std::to_string(radius * std::sin(a)) +
                (i == 0 ? " width=" + std::to_string(width) : "") + "\n";
    }
    return text;
}

// The point `at` points round a flat ring of `points` at `radius` (at 0.5:
// half-way along the first leg's arc), level with the ring at height y.
inline KoVector3 OnRing(double at, int points, float radius, float y = 0.0f)
{
    const double a = 2.0 * 3.14159265358979 * at / points;
    return KoVector3(static_cast<float>(radius * std::cos(a)), y, static_cast<float>(radius * std::sin(a)));
}

// A navigation blob linked through the TRAK handler, in game memory;
// unlinked (and no longer current) when it goes.
class TestNav {
public:
    explicit TestNav(const NavModel& model) { Link(WriteNavBlob(model, &m_layout)); }
    explicit TestNav(std::vector<uint8_t> blob) { Link(std::move(blob)); }
    ~TestNav()
    {
        if (Navigation::s_pNavigation == Nav())
            Navigation::SetNavigation(nullptr);
        m_loader.Unlink(reinterpret_cast<char*>(m_bytes.data()), Size());
    }
    TestNav(const TestNav&) = delete;
    TestNav& operator=(const TestNav&) = delete;

    Navigation* Nav() { return reinterpret_cast<Navigation*>(m_bytes.data()); }
    // Fixes the blob up and returns the current navigation.
    Navigation* FixUp()
    {
        Nav()->FixupPointers();
        return Navigation::s_pNavigation;
    }
    std::vector<uint8_t>& Bytes() { return m_bytes; }
    uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }
    const NavBlobLayout& Layout() const { return m_layout; }
    // The record at a byte offset of the blob.
    template <typename T>
    T* At(uint32_t offset)
    {
        return reinterpret_cast<T*>(m_bytes.data() + offset);
    }

private:
    void Link(std::vector<uint8_t> blob)
    {
        m_bytes = std::move(blob);
        m_loader.Link(reinterpret_cast<char*>(m_bytes.data()), Size(), nullptr, 0);
    }

    NavigationDataLoader m_loader;
    NavBlobLayout m_layout;
    std::vector<uint8_t> m_bytes;
};

inline void ExpectNear(const KoVector3& a, const Vec3& b, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

inline void ExpectNear(const KoVector3& a, const KoVector3& b, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
