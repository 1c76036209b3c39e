#include "foundation/maths/KoVector3.h"
#include "foundation/maths/KoVector4.h"

#include <gtest/gtest.h>

namespace {

TEST(KoVector3, PadFollowsTheConstructor)
{
    const KoVector3 a(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(a.pad, 0.0f);
    const KoVector3 b(2.0f);
    EXPECT_EQ(b.x, 2.0f);
    EXPECT_EQ(b.pad, 2.0f);
}

} // namespace
