/*
 * Checks the image types, which hold vectors and matrices as plain floats inside a data record,
 * and their Get and Set conversions to the maths types. One test fills images from raw words and
 * reads them out; the other sends values in and back and compares the bytes.
 */
#include "foundation/maths/KoMathsImage.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

// An image record as a data file lays it out: a vector and a matrix at word
// offsets that are not 16-byte aligned.
struct Record
{
    // This one word pushes the members after it off 16-byte boundaries.
    uint32_t id;
    KoVector3Image position;
    KoMatrix44Image transform;
    KoVector4Image colour;
    KoMatrix33Image basis;
};

// The offsets follow from the sizes: 4 + 16 = 20, 20 + 64 = 84, 84 + 16 = 100. Padding inserted by
// an alignment requirement would stop the build here.
static_assert(offsetof(Record, position) == 4);
static_assert(offsetof(Record, transform) == 20);
static_assert(offsetof(Record, colour) == 84);
static_assert(offsetof(Record, basis) == 100);
static_assert(offsetof(KoMatrix44Image, m_vTran) == 48);
static_assert(offsetof(KoMatrix33Image, m_vPad) == 48);

TEST(KoMathsImage, SameFloatsInTheSameOrder)
{
    // Read from raw words, as a loaded file supplies them.
    float words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = static_cast<float>(i + 1);
    KoMatrix44Image image44;
    std::memcpy(&image44, words, sizeof words);
    const KoMatrix44 m = image44.Get();
    EXPECT_EQ(m.GetRowY(), KoVector4(5, 6, 7, 8));
    EXPECT_EQ(m.GetRowW(), KoVector4(13, 14, 15, 16));

    // A 3x3 image is 16 words as well: three rows with a pad each, then a whole pad row.
    KoMatrix33Image image33;
    std::memcpy(&image33, words, sizeof words);
    const KoMatrix33 m33 = image33.Get();
    EXPECT_EQ(m33.GetRowZ(), KoVector3(9, 10, 11));
    EXPECT_EQ(m33.m_vRowZ.pad, 12.0f);
    EXPECT_EQ(m33.m_vPad.pad, 16.0f);

    KoVector3Image image3;
    std::memcpy(&image3, words, 16);
    const KoVector3 v = image3.Get();
    EXPECT_EQ(v, KoVector3(1, 2, 3));
    EXPECT_EQ(v.pad, 4.0f); // the pad is stored too
}

TEST(KoMathsImage, RoundTrips)
{
    Record r{};
    KoVector3 p(1.5f, -2.5f, 3.5f);
    p.pad = 1.0f;
    r.position.Set(p);
    const KoVector3 back = r.position.Get();
    EXPECT_EQ(back, p);
    EXPECT_EQ(back.pad, 1.0f);

    r.colour.Set(KoVector4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(r.colour.Get(), KoVector4(0.1f, 0.2f, 0.3f, 0.4f));

    KoMatrix44 m;
    m.SetToRotation(KoVector3Constants::Y_AXIS(), 0.3f);
    m.SetTranslation(KoVector3(7, 8, 9));
    r.transform.Set(m);
    EXPECT_EQ(std::memcmp(&r.transform, &m, sizeof m), 0);
    const KoMatrix44 m2 = r.transform.Get();
    EXPECT_EQ(std::memcmp(&m2, &m, sizeof m), 0);

    // The 3x3 view carries the translation (7, 8, 9) in its pad row, so the byte comparison also
    // proves that the pads survive.
    const KoMatrix33 b = m.AsKoMatrix33();
    r.basis.Set(b);
    const KoMatrix33 b2 = r.basis.Get();
    EXPECT_EQ(std::memcmp(&b2, &b, sizeof b), 0);
}

} // namespace
