/*
 * Turns road cross-sections into a triangle soup in two passes. The first gives each section six
 * vertices, from the left wall's top across to the right wall's top, and keeps their numbers; the
 * second joins the points of successive sections with quads. Adjoining legs therefore share
 * vertices, and a looping road closes on the points of section 0. A section without width is found
 * only during the first pass, when the mesh is already partly filled.
 */
#include "RoadCollisionMesh.h"

#include <cmath>

namespace {

using Vec = std::array<float, 3>;

Vec Add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Scale(const Vec& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }

// The points of one section, each numbered in the mesh.
struct SectionPoints {
    uint32_t leftWallTop, leftVerge, left, right, rightVerge, rightWallTop;
};

class RoadMesh {
public:
    explicit RoadMesh(CollisionMeshSource* mesh) : m_mesh(*mesh) {}

    uint32_t Point(const Vec& p)
    {
        m_mesh.vertices.push_back(p);
        return static_cast<uint32_t>(m_mesh.vertices.size() - 1);
    }

    // The quad a0 a1 b1 b0 as two triangles, a leading and b following along
    // the road, 0 to 1 running left to right for ground (bottom to top for
    // walls); the faces turn up for ground and inward for walls.
    void Quad(uint32_t a0, uint32_t a1, uint32_t b0, uint32_t b1, const char* surface, uint16_t flags)
    {
        // The two triangles run their shared edge a1 b0 in opposite directions, so both face the
        // same way. With a0 (-1, 0, 0), a1 (1, 0, 0) and b0 (-1, 0, -1), (a1 - a0) x (b0 - a0) is
        // (0, 2, 0), upward.
        m_mesh.triangles.push_back({{a0, a1, b0}, surface, flags});
        m_mesh.triangles.push_back({{b0, a1, b1}, surface, flags});
    }

private:
    CollisionMeshSource& m_mesh;
};

constexpr uint16_t kGround = 0x0001;

} // namespace

bool BuildRoadCollisionMesh(const std::vector<RoadSection>& sections, bool looping, const RoadCollisionStyle& style,
                            CollisionMeshSource* mesh, std::string* error)
{
    if (sections.size() < 2) {
        *error = "a road needs two sections at least";
        return false;
    }
    // Four sections make three legs, or four when the road loops.
    const size_t legs = looping ? sections.size() : sections.size() - 1;
    // A range with first > last, such as the default 1..0, means no strips and is not held against
    // the leg count.
    if (style.resetFirst <= style.resetLast && style.resetLast >= legs) {
        *error = "reset strips past the last leg (" + std::to_string(legs - 1) + ")";
        return false;
    }
    *mesh = CollisionMeshSource();
    mesh->name = style.name;
    RoadMesh out(mesh);
    const Vec up{0.0f, style.wallHeight, 0.0f};
    std::vector<SectionPoints> points;
    for (size_t i = 0; i < sections.size(); ++i) {
        const RoadSection& s = sections[i];
        const Vec across = Sub(s.left, s.right);
        const float width = std::sqrt(across[0] * across[0] + across[1] * across[1] + across[2] * across[2]);
        // Written as a negation so that a NaN width is refused too, before the division below.
        if (!(width > 0.0f)) {
            *error = "section " + std::to_string(i) + " has no width";
            return false;
        }
        // Across (3, 4, 0) has width 5, so a verge of 4 becomes (2.4, 3.2, 0): length 4, along the
        // road's own slope.
        const Vec verge = Scale(across, style.vergeWidth / width); // leftward
        const Vec leftVerge = Add(s.left, verge);
        const Vec rightVerge = Sub(s.right, verge);
        SectionPoints p;
        // Wall tops are added even where no wall will use them, so section i always owns vertices
        // 6 * i to 6 * i + 5.
        p.leftWallTop = out.Point(Add(leftVerge, up));
        p.leftVerge = out.Point(leftVerge);
        p.left = out.Point(s.left);
        p.right = out.Point(s.right);
        p.rightVerge = out.Point(rightVerge);
        p.rightWallTop = out.Point(Add(rightVerge, up));
        points.push_back(p);
    }
    for (size_t leg = 0; leg < legs; ++leg) {
        const SectionPoints& a = points[leg];
        // The remainder matters only for a looping road: with four sections, leg 3 joins section 3
        // to section 0.
        const SectionPoints& b = points[(leg + 1) % points.size()];
        const bool reset = leg >= style.resetFirst && leg <= style.resetLast;
        const char* verge = reset ? RoadCollisionStyle::kReset : RoadCollisionStyle::kVerge;
        const uint16_t vergeFlags = reset ? 0 : kGround;
        out.Quad(a.left, a.right, b.left, b.right, RoadCollisionStyle::kRoad, kGround);
        out.Quad(a.leftVerge, a.left, b.leftVerge, b.left, verge, vergeFlags);
        out.Quad(a.right, a.rightVerge, b.right, b.rightVerge, verge, vergeFlags);
        if (reset)
            continue;
        // Walls face the road: the left one rightward, the right one leftward.
        out.Quad(a.leftVerge, b.leftVerge, a.leftWallTop, b.leftWallTop, RoadCollisionStyle::kWall, 0);
        // Top edge first, where the left wall has its bottom edge first; that reverses the facing.
        // Heading along -z, (0, 0, -1) x (0, -1.5, 0) is (-1.5, 0, 0), leftward.
        out.Quad(a.rightWallTop, b.rightWallTop, a.rightVerge, b.rightVerge, RoadCollisionStyle::kWall, 0);
    }
    return true;
}
