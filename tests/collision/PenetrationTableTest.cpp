// Seeded tables of overlapping and separate pairs (box with box, sphere with
// box, box with a mesh triangle) put through the penetration query, each
// against the depth worked out exactly: the least distance the two shapes
// must move apart, over the axes that can separate them; against a mesh
// triangle, the distance out through its front.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CollisionMeshFixture.h"
#include "PenetrationQuery.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeInfinte.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/narrowphase/EmCollisionGJK.h"
#include "collision/narrowphase/EmCollisionGjkEpa_Bullet.h"
#include "collision/world/EmCollisionObject.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

constexpr int kPairs = 40000;
// A contact's depth within this of the exact one, and its normal separating
// the shapes within this of the least distance (metres).
constexpr double kTolerance = 0.01;
// Overlaps at least this deep must make a contact; the query makes none up
// to 0.001, and a little is left for its own precision.
constexpr double kSureOverlap = 0.002;

using Vec = std::array<double, 3>;

double Dot(const Vec& a, const Vec& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec Of(const KoVector3& v)
{
    return {v.x, v.y, v.z};
}

// A placed convex shape's interval along a unit axis, worked out from its
// geometry rather than from its support function.
struct Interval {
    double low, high;
};

struct Exact {
    virtual ~Exact() = default;
    virtual Interval Along(const Vec& axis) const = 0;
};

// A box: its centre, its three unit axes and half extents.
struct ExactBox final : Exact {
    Vec centre;
    Vec axes[3];
    double half[3];
    Interval Along(const Vec& n) const override
    {
        const double reach = half[0] * std::fabs(Dot(axes[0], n)) + half[1] * std::fabs(Dot(axes[1], n)) +
                             half[2] * std::fabs(Dot(axes[2], n));
        return {Dot(centre, n) - reach, Dot(centre, n) + reach};
    }
};

struct ExactSphere final : Exact {
    Vec centre;
    double radius;
    Interval Along(const Vec& n) const override { return {Dot(centre, n) - radius, Dot(centre, n) + radius}; }
};

struct ExactTriangle final : Exact {
    Vec corners[3];
    Interval Along(const Vec& n) const override
    {
        const double d[3] = {Dot(corners[0], n), Dot(corners[1], n), Dot(corners[2], n)};
        return {std::min({d[0], d[1], d[2]}), std::max({d[0], d[1], d[2]})};
    }
};

// How far A must move along the unit direction n to clear B.
double Separation(const Exact& a, const Exact& b, const Vec& n)
{
    return b.Along(n).high - a.Along(n).low;
}

// The least overlap over the axes that can separate two polytopes: their
// face normals and the cross products of their edges. Not above zero when
// they are apart.
double PolytopeDepth(const Exact& a, const Exact& b, const std::vector<Vec>& faces, const std::vector<Vec>& edgesA,
                     const std::vector<Vec>& edgesB)
{
    std::vector<Vec> axes = faces;
    for (const Vec& ea : edgesA)
        for (const Vec& eb : edgesB)
            axes.push_back(Cross(ea, eb));
    double depth = 1e30;
    for (Vec axis : axes) {
        const double length = std::sqrt(Dot(axis, axis));
        if (length < 1e-6)
            continue; // parallel edges: the face normals cover them
        for (double& c : axis)
            c /= length;
        const Interval ia = a.Along(axis), ib = b.Along(axis);
        depth = std::min(depth, std::min(ia.high - ib.low, ib.high - ia.low));
    }
    return depth;
}

// Seeded draws that every standard library turns out alike.
class Draw {
public:
    explicit Draw(uint32_t seed) : m_random(seed) {}
    double Uniform(double low, double high) { return low + (high - low) * (m_random() / 4294967296.0); }
    // A rotation spread evenly over all orientations.
    KoMatrix44 Rotation()
    {
        double q[4], length2;
        do {
            length2 = 0;
            for (double& c : q) {
                c = Uniform(-1, 1);
                length2 += c * c;
            }
        } while (length2 > 1 || length2 < 1e-4);
        const double s = 1 / std::sqrt(length2);
        KoQuaternion quat(KoVector4(float(q[0] * s), float(q[1] * s), float(q[2] * s), float(q[3] * s)));
        KoMatrix44 m;
        m.SetToRotation(quat);
        return m;
    }
    // Half extents of a box, 0.2 to 1.5 m each.
    KoVector3 HalfExtents()
    {
        return Triple(0.2, 1.5);
    }
    KoVector3 Point(double reach) { return Triple(-reach, reach); }

private:
    // Three draws in order (a constructor's arguments have none).
    KoVector3 Triple(double low, double high)
    {
        const auto x = float(Uniform(low, high));
        const auto y = float(Uniform(low, high));
        const auto z = float(Uniform(low, high));
        return KoVector3(x, y, z);
    }

    std::mt19937 m_random;
};

// A mesh of `count` triangles with corners drawn within 1.5 of its origin,
// their heights scaled by `flatten`.
CollisionMeshSource RandomTriangles(Draw& draw, const char* name, uint32_t count, float flatten)
{
    CollisionMeshSource source;
    source.name = name;
    for (uint32_t t = 0; t < count; ++t) {
        for (int corner = 0; corner < 3; ++corner) {
            const KoVector3 p = draw.Point(1.5);
            source.vertices.push_back({p.x, p.y * flatten, p.z});
        }
        source.triangles.push_back({{3 * t, 3 * t + 1, 3 * t + 2}, "road", 0x0001});
    }
    return source;
}

ExactBox Box(const EmCollShapeBox& box, const KoMatrix44& m)
{
    ExactBox e;
    e.centre = Of(m.GetRowW().AsKoVector3());
    const KoVector3 rows[3] = {m.GetRowX().AsKoVector3(), m.GetRowY().AsKoVector3(), m.GetRowZ().AsKoVector3()};
    for (int i = 0; i < 3; ++i)
        e.axes[i] = Of(rows[i]);
    e.half[0] = box.m_vHalfExtents.x;
    e.half[1] = box.m_vHalfExtents.y;
    e.half[2] = box.m_vHalfExtents.z;
    return e;
}

struct Tally {
    int overlapping = 0, contacts = 0, missed = 0, wrongDepth = 0, wrongNormal = 0, madeUp = 0;
    std::string first; // the first failing pair, described
};

class PenetrationTable : public CollisionMeshTest {
protected:
    // Tallies one pair's answer: a contact where the shapes surely overlap,
    // none where they are apart, and what `wrong` finds wrong with the
    // contact (its fault, having counted it, or null; `detail` says more).
    template <typename Wrong>
    static void Record(const std::vector<GjkContact>& contacts, double exact, bool overlapping, int pair,
                       Tally& tally, Wrong wrong)
    {
        tally.overlapping += overlapping ? 1 : 0;
        tally.contacts += static_cast<int>(contacts.size());
        const char* fault = nullptr;
        std::string detail;
        if (contacts.empty()) {
            if (overlapping) {
                ++tally.missed;
                fault = "no contact";
            }
        } else if (exact <= 0) {
            ++tally.madeUp;
            fault = "a contact between separate shapes";
        } else {
            fault = wrong(contacts[0], &detail);
        }
        if (fault != nullptr && tally.first.empty())
            tally.first = "pair " + std::to_string(pair) + ", exact depth " + std::to_string(exact) + ": " + fault +
                          detail;
    }

    // Solves one placed pair and checks its answer against the exact depth.
    void Check(EmCollShapeConvex& a, const KoMatrix44& ta, EmCollShapeConvex& b, const KoMatrix44& tb,
               const Exact& ea, const Exact& eb, double exact, int pair, Tally& tally)
    {
        const std::vector<GjkContact> contacts = SolvePenetration(a, ta, &m_objA, b, tb, &m_objB);
        Record(contacts, exact, exact > kSureOverlap, pair, tally,
               [&](const GjkContact& contact, std::string* detail) -> const char* {
                   const Vec n = Of(contact.normal);
                   const double across = Separation(ea, eb, n);
                   char line[256];
                   std::snprintf(line, sizeof line, " (depth %.4f, normal (%.3f, %.3f, %.3f) needs %.4f)",
                                 contact.depth, n[0], n[1], n[2], across);
                   *detail = line;
                   if (across > exact + kTolerance) {
                       ++tally.wrongNormal;
                       return "a normal that does not separate them";
                   }
                   if (std::fabs(contact.depth - exact) > kTolerance) {
                       ++tally.wrongDepth;
                       return "a wrong depth";
                   }
                   return nullptr;
               });
    }

    // A mesh triangle is one-sided: every pair that overlaps gets a contact
    // and none apart does, along the face normal (`normalForA` as A is
    // pushed), as deep as the shape's deepest point behind the face
    // (`front`).
    static void CheckFront(const std::vector<GjkContact>& contacts, double exact, double front, const Vec& normalForA,
                           int pair, Tally& tally)
    {
        Record(contacts, exact, exact > kSureOverlap && front > kSureOverlap, pair, tally,
               [&](const GjkContact& contact, std::string* detail) -> const char* {
                   *detail = ", depth behind the face " + std::to_string(front);
                   if (Dot(Of(contact.normal), normalForA) < 1 - 1e-4) {
                       ++tally.wrongNormal;
                       return "not the face normal";
                   }
                   if (std::fabs(contact.depth - front) > kTolerance) {
                       ++tally.wrongDepth;
                       return "not the depth behind the face";
                   }
                   return nullptr;
               });
    }

    static void ExpectClean(const Tally& tally, int minOverlapping)
    {
        EXPECT_GT(tally.overlapping, minOverlapping); // the table reaches deep overlaps
        EXPECT_EQ(tally.missed, 0) << tally.first;
        EXPECT_EQ(tally.madeUp, 0) << tally.first;
        EXPECT_EQ(tally.wrongNormal, 0) << tally.first;
        EXPECT_EQ(tally.wrongDepth, 0) << tally.first;
    }

    EmCollisionObjSetup m_setup{1};
    EmCollisionObject m_objA{&m_setup};
    EmCollisionObject m_objB{&m_setup};
};

TEST_F(PenetrationTable, BoxesAgainstBoxes)
{
    Draw draw(1);
    Tally tally;
    for (int pair = 0; pair < kPairs; ++pair) {
        EmCollShapeBox a(draw.HalfExtents());
        EmCollShapeBox b(draw.HalfExtents());
        KoMatrix44 ta = draw.Rotation();
        ta.SetRowW(KoVector4(draw.Point(0.5), 1.0f));
        KoMatrix44 tb = draw.Rotation();
        tb.SetRowW(KoVector4(draw.Point(2.5), 1.0f));
        const ExactBox ea = Box(a, ta), eb = Box(b, tb);
        const std::vector<Vec> faces = {ea.axes[0], ea.axes[1], ea.axes[2], eb.axes[0], eb.axes[1], eb.axes[2]};
        const std::vector<Vec> edgesA(ea.axes, ea.axes + 3), edgesB(eb.axes, eb.axes + 3);
        Check(a, ta, b, tb, ea, eb, PolytopeDepth(ea, eb, faces, edgesA, edgesB), pair, tally);
    }
    ExpectClean(tally, kPairs / 5);
}

TEST_F(PenetrationTable, SpheresAgainstBoxes)
{
    Draw draw(2);
    Tally tally;
    for (int pair = 0; pair < kPairs; ++pair) {
        EmCollShapeSphere sphere(float(draw.Uniform(0.2, 1.5)));
        EmCollShapeBox box(draw.HalfExtents());
        KoMatrix44 ts;
        ts.SetToTranslation(draw.Point(2.5));
        KoMatrix44 tb = draw.Rotation();
        tb.SetRowW(KoVector4(draw.Point(0.5), 1.0f));
        ExactSphere es;
        es.centre = Of(ts.GetRowW().AsKoVector3());
        es.radius = sphere.m_fRadius;
        const ExactBox eb = Box(box, tb);
        // The sphere's centre in the box's frame, and the box point nearest.
        Vec local, nearest;
        const Vec offset = {es.centre[0] - eb.centre[0], es.centre[1] - eb.centre[1], es.centre[2] - eb.centre[2]};
        bool inside = true;
        double inner = 1e30;
        for (int i = 0; i < 3; ++i) {
            local[i] = Dot(offset, eb.axes[i]);
            nearest[i] = std::clamp(local[i], -eb.half[i], eb.half[i]);
            inside = inside && std::fabs(local[i]) < eb.half[i];
            inner = std::min(inner, eb.half[i] - std::fabs(local[i]));
        }
        const Vec gap = {local[0] - nearest[0], local[1] - nearest[1], local[2] - nearest[2]};
        const double exact = inside ? es.radius + inner : es.radius - std::sqrt(Dot(gap, gap));
        // Each way round: the sphere first, then the box.
        if (pair % 2 == 0)
            Check(sphere, ts, box, tb, es, eb, exact, pair, tally);
        else
            Check(box, tb, sphere, ts, eb, es, exact, pair, tally);
    }
    ExpectClean(tally, kPairs / 5);
}

TEST_F(PenetrationTable, BoxesAgainstMeshTriangles)
{
    // Triangles of assorted shapes, long and thin ones among them, each
    // placed anew for every pair by the mesh's transform.
    Draw draw(3);
    constexpr uint32_t kTriangles = 16;
    const LinkedMeshFile file({Payload(RandomTriangles(draw, "shards", kTriangles, 0.3f))});
    EmCollShapeMesh mesh(LinkedMeshFile::Find("shards"));
    ASSERT_NE(mesh.GetMeshHeader(), nullptr);

    Tally tally;
    for (int pair = 0; pair < kPairs; ++pair) {
        EmCollShapeBox box(draw.HalfExtents());
        EmCollShapeTriangle& triangle = mesh.GetTriangles()[pair % kTriangles];
        KoMatrix44 tb = draw.Rotation();
        tb.SetRowW(KoVector4(draw.Point(0.5), 1.0f));
        KoMatrix44 tm = draw.Rotation();
        tm.SetRowW(KoVector4(draw.Point(2.0), 1.0f));
        const ExactBox eb = Box(box, tb);
        ExactTriangle et;
        for (uint32_t i = 0; i < 3; ++i) {
            KoVector3 v;
            triangle.GetLocalVertex(i, v);
            et.corners[i] = Of(v.MatrixMultiply(tm));
        }
        const Vec edges[3] = {
            {et.corners[1][0] - et.corners[0][0], et.corners[1][1] - et.corners[0][1], et.corners[1][2] - et.corners[0][2]},
            {et.corners[2][0] - et.corners[1][0], et.corners[2][1] - et.corners[1][1], et.corners[2][2] - et.corners[1][2]},
            {et.corners[0][0] - et.corners[2][0], et.corners[0][1] - et.corners[2][1], et.corners[0][2] - et.corners[2][2]},
        };
        const std::vector<Vec> faces = {eb.axes[0], eb.axes[1], eb.axes[2], Cross(edges[0], edges[1])};
        const double exact = PolytopeDepth(eb, et, faces, {eb.axes[0], eb.axes[1], eb.axes[2]},
                                           {edges[0], edges[1], edges[2]});
        Vec n = faces[3];
        const double length = std::sqrt(Dot(n, n));
        for (double& c : n)
            c /= length;
        const double front = et.Along(n).high - eb.Along(n).low;
        const Vec against = {-n[0], -n[1], -n[2]};
        if (pair % 2 == 0)
            CheckFront(SolvePenetration(box, tb, &m_objA, triangle, tm, &m_objB), exact, front, n, pair, tally);
        else
            CheckFront(SolvePenetration(triangle, tm, &m_objA, box, tb, &m_objB), exact, front, against, pair, tally);
    }
    ExpectClean(tally, kPairs / 10);
}

// Boxes and spheres put across a mesh triangle's plane, from well clear of
// it to deep through it, each way round: the penetration query finds a
// contact exactly where the solver finds them overlapping, whether or not
// the triangle's plane decides the pair first, and pushes the shape out
// through the triangle's front.
TEST_F(PenetrationTable, TrianglesPushShapesOutThroughTheirFront)
{
    Draw draw(4);
    constexpr uint32_t kTriangles = 8;
    const LinkedMeshFile file({Payload(RandomTriangles(draw, "plates", kTriangles, 1.0f))});
    EmCollShapeMesh mesh(LinkedMeshFile::Find("plates"));
    ASSERT_NE(mesh.GetMeshHeader(), nullptr);

    constexpr int kPlaced = 4000;
    int clear = 0, contacts = 0;
    for (int pair = 0; pair < kPlaced; ++pair) {
        EmCollShapeTriangle& triangle = mesh.GetTriangles()[pair % kTriangles];
        KoMatrix44 tm = draw.Rotation();
        // Some pairs far from the origin, where coordinates round coarsely.
        tm.SetRowW(KoVector4(draw.Point(pair % 8 == 7 ? 20000.0 : 50.0), 1.0f));
        ExactTriangle et;
        KoVector3 corners[3];
        for (uint32_t i = 0; i < 3; ++i) {
            triangle.GetLocalVertex(i, corners[i]);
            corners[i] = corners[i].MatrixMultiply(tm);
            et.corners[i] = Of(corners[i]);
        }
        Vec normal = Cross(Of(corners[1] - corners[0]), Of(corners[2] - corners[0]));
        const double length = std::sqrt(Dot(normal, normal));
        for (double& c : normal)
            c /= length;
        // The other shape's middle over a point of the triangle, up to 2 m
        // off its plane either side.
        const double u = draw.Uniform(0, 1), v = draw.Uniform(0, 1 - u), off = draw.Uniform(-2, 2);
        Vec middle;
        for (int i = 0; i < 3; ++i)
            middle[i] = et.corners[0][i] + u * (et.corners[1][i] - et.corners[0][i]) +
                        v * (et.corners[2][i] - et.corners[0][i]) + off * normal[i];
        EmCollShapeBox box(draw.HalfExtents());
        EmCollShapeSphere sphere(float(draw.Uniform(0.2, 1.5)));
        KoMatrix44 to = draw.Rotation();
        to.SetRowW(KoVector4(KoVector3(float(middle[0]), float(middle[1]), float(middle[2])), 1.0f));
        const bool isBox = pair % 4 < 2;
        EmCollShapeConvex& other = isBox ? static_cast<EmCollShapeConvex&>(box) : sphere;
        ExactSphere es;
        es.centre = middle;
        es.radius = sphere.m_fRadius;
        const ExactBox eb = Box(box, to);
        const Interval io = isBox ? eb.Along(normal) : es.Along(normal), it = et.Along(normal);
        clear += std::max(io.low - it.high, it.low - io.high) > 0.05 ? 1 : 0;

        const bool triangleFirst = pair % 2 == 0;
        EmCollShapeConvex& a = triangleFirst ? static_cast<EmCollShapeConvex&>(triangle) : other;
        EmCollShapeConvex& b = triangleFirst ? other : static_cast<EmCollShapeConvex&>(triangle);
        const KoMatrix44& ta = triangleFirst ? tm : to;
        const KoMatrix44& tb = triangleFirst ? to : tm;
        const std::vector<GjkContact> found = SolvePenetration(a, ta, &m_objA, b, tb, &m_objB);
        EmCollisionGjkEpa_Bullet::sResults solved;
        const bool overlap = EmCollisionGjkEpa_Bullet::Collide(&a, ta, &b, tb, solved);
        // Single-precision rounding of the coordinates, far out or near.
        const double rounding = pair % 8 == 7 ? kTolerance : 1e-4;
        const double front = it.high - io.low;
        if (overlap && std::fabs(front - EmCollisionGJK::kMinDepth) < rounding)
            continue; // too close to the least depth to call
        const bool expected = overlap && front > EmCollisionGJK::kMinDepth;
        ASSERT_EQ(found.size(), expected ? 1u : 0u) << "pair " << pair;
        if (!expected)
            continue;
        ++contacts;
        EXPECT_NEAR(found[0].depth, front, rounding) << "pair " << pair;
        EXPECT_NEAR(Dot(Of(found[0].normal), normal), triangleFirst ? -1.0 : 1.0, 1e-4) << "pair " << pair;
        const KoVector3 across = found[0].onB - found[0].onA - found[0].normal * found[0].depth;
        EXPECT_LT(across.GetLength().v, rounding) << "pair " << pair;
    }
    // The table reaches both pairs the plane decides and pairs that touch.
    EXPECT_GT(clear, kPlaced / 4);
    EXPECT_GT(contacts, kPlaced / 4);
}

// The solver's iteration counts come back with every answer: both phases
// ran for an overlap, only the first for shapes apart.
TEST_F(PenetrationTable, AnswersCountTheSolversIterations)
{
    EmCollShapeBox a(KoVector3(1, 1, 1)), b(KoVector3(1, 1, 1));
    EmCollisionGjkEpa_Bullet::sResults results;
    ASSERT_TRUE(EmCollisionGjkEpa_Bullet::Collide(&a, Translation(0, 0, 0), &b, Translation(0.3f, 1.5f, 0.2f), results));
    EXPECT_GT(results.gjk_iterations, 0);
    EXPECT_GT(results.epa_iterations, 0);
    EmCollisionGjkEpa_Bullet::sResults apart;
    EXPECT_FALSE(EmCollisionGjkEpa_Bullet::Collide(&a, Translation(0, 0, 0), &b, Translation(0, 3, 0), apart));
    EXPECT_GT(apart.gjk_iterations, 0);
    EXPECT_EQ(apart.epa_iterations, 0);
}

} // namespace
