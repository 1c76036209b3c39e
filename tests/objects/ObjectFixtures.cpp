/*
 * Sets up and restores the state the object tests share, and builds test rotations from an axis
 * and an angle in degrees.
 */
#include "ObjectFixtures.h"

#include <cmath>

#include "foundation/VornHash.h"
#include "framework/GameTime.h"

int TestMixer::s_live = 0;

void ObjectTest::SetUp()
{
    AnimationTest::SetUp();
    m_savedStep = GameTime::ms_uiLogicFrameCount;
    TestMixer::s_live = 0;
}

void ObjectTest::TearDown()
{
    GameTime::ms_uiLogicFrameCount = m_savedStep;
    SetAnimMixerCreator(nullptr);
    AnimationTest::TearDown();
}

std::unique_ptr<BKTDynamicObject> ObjectTest::MakeWalker(const char* name)
{
    return std::unique_ptr<BKTDynamicObject>(BKTDynamicObject::CreateObject(m_walker->forest, Hash("walker"), name));
}

void ObjectTest::NextStep() { ++GameTime::ms_uiLogicFrameCount; }

KoQuaternion Turn(float x, float y, float z, float degrees)
{
    // A quaternion holds half the angle, hence 360 and not 180: 90 degrees give about 0.785. The
    // axis may have any length but zero, as its length is divided out.
    const float half = degrees * 3.14159265f / 360.0f;
    const float l = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(half) / l;
    return KoQuaternion(KoVector4(x * s, y * s, z * s, std::cos(half)));
}

KoMatrix44 TurnMatrix(float x, float y, float z, float degrees) { return Turn(x, y, z, degrees).GetAsMatrix(); }
