#include "KoMathsTests.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>

namespace {

TEST(KoMathsTests, StartUpSelfCheckPasses)
{
    EXPECT_TRUE(RunTestsFloatInVec());
    EXPECT_TRUE(RunTestsVector3());
    EXPECT_TRUE(RunTestsVector4());
    EXPECT_TRUE(RunTestsMatrix33());
    EXPECT_TRUE(RunTestsMatrix44());
    EXPECT_TRUE(RunTestsQuaternion());
    EXPECT_TRUE(RunMathsTests());
}

constexpr float kQuietNaN = std::numeric_limits<float>::quiet_NaN();

// A move of one component: within the library's EPSILON (0.001), past it,
// or to NaN. Only the first passes a check.
struct Move {
    float delta;
    bool passes;
};
constexpr Move kMoves[] = {{0.0005f, true}, {-0.0009f, true}, {0.002f, false}, {-0.0015f, false}, {kQuietNaN, false}};

constexpr float KoVector3::*kVector3Parts[] = {&KoVector3::x, &KoVector3::y, &KoVector3::z};
constexpr float KoVector4::*kVector4Parts[] = {&KoVector4::x, &KoVector4::y, &KoVector4::z, &KoVector4::w};
constexpr KoVector3 KoMatrix33::*kMatrix33Rows[] = {&KoMatrix33::m_vRowX, &KoMatrix33::m_vRowY, &KoMatrix33::m_vRowZ};
constexpr KoVector4 KoMatrix44::*kMatrix44Rows[] = {&KoMatrix44::m_vRowX, &KoMatrix44::m_vRowY, &KoMatrix44::m_vRowZ,
                                                    &KoMatrix44::m_vTran};

// Moves each component of a vector, and of each row of a matrix of such
// vectors, on its own; each check must come out as the move says.
template <typename V, typename M, size_t P, size_t R>
void ExpectEachComponentCounts(const V& v, const M& m, float V::*const (&parts)[P], V M::*const (&rows)[R],
                               bool (*checkVector)(const V&, const V&), bool (*checkMatrix)(const M&, const M&),
                               const Move& move)
{
    for (auto part : parts) {
        V moved = v;
        moved.*part += move.delta;
        EXPECT_EQ(checkVector(v, moved), move.passes);
        for (auto row : rows) {
            M movedRow = m;
            (movedRow.*row).*part += move.delta;
            EXPECT_EQ(checkMatrix(m, movedRow), move.passes);
        }
    }
}

// Every component of every kind counts, each on its own; pads and the pad
// row never do.
TEST(KoMathsTests, ChecksCompareEveryComponentWithinTheTolerance)
{
    KoVector3 v3(1.0f, -2.0f, 3.0f);
    v3.pad = 99.0f;
    const KoVector4 v4(1.0f, -2.0f, 3.0f, 4.0f);
    KoMatrix33 m33 = KoMatrix33Constants::IDENTITY();
    m33.m_vPad = KoVector3(7.0f);
    const KoMatrix44 m44 = KoMatrix44Constants::IDENTITY();
    EXPECT_TRUE(CheckVector3(v3, KoVector3(1.0f, -2.0f, 3.0f)));
    EXPECT_TRUE(CheckMatrix33(m33, KoMatrix33Constants::IDENTITY()));

    for (const Move& move : kMoves) {
        SCOPED_TRACE(move.delta);
        EXPECT_EQ(CheckFloatInVec(2.0f, 2.0f + move.delta), move.passes);
        ExpectEachComponentCounts(v3, m33, kVector3Parts, kMatrix33Rows, CheckVector3, CheckMatrix33, move);
        ExpectEachComponentCounts(v4, m44, kVector4Parts, kMatrix44Rows, CheckVector4, CheckMatrix44, move);
    }
    EXPECT_FALSE(CheckFloatInVec(kQuietNaN, kQuietNaN));
    EXPECT_TRUE(CheckEqual(1.5f, 1.5f));
    EXPECT_FALSE(CheckEqual(1.5f, 1.5001f)); // exact, without the tolerance
    EXPECT_FALSE(CheckEqual(kQuietNaN, kQuietNaN));
}

} // namespace
